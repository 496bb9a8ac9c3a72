#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <memory>

#include "base/task_queue.hpp"

namespace clikora::platform {

// The main queue on the Qt event loop: work runs on the thread that made the
// queue (the application's main thread), in the order submitted; delayed work
// runs from a precise timer. Destroying the queue drops the work still pending,
// so whatever that work holds is released while the application still exists.
//
// Work from other threads is handed over through a mutex-guarded inbox, and Qt
// only carries a payload-free wake-up event, so the hand-over is a plain
// happens-before that race detectors see without Qt being instrumented.
class QtMainQueue final : public MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void async(Work work) override;
  WorkItem asyncAfter(Delay delay, Work work) override;
  void sync(Work work) override;
  [[nodiscard]] bool isCurrent() const override;

  struct Inbox;

 private:
  void run(const Work& work, const WorkItem& item) const;
  // False when the queue is being destroyed and the work was dropped.
  bool post(Work work);

  std::shared_ptr<Inbox> inbox_;
  // Receives the wake-up events and parents the timers.
  QPointer<QObject> context_;
  // Fixed at construction, so other threads may compare against it freely.
  const QThread* const mainThread_;
};

}  // namespace clikora::platform
