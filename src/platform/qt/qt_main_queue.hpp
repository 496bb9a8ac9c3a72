#pragma once

#include <QObject>
#include <QPointer>

#include "base/task_queue.hpp"

namespace clikora::platform {

// The main queue on the Qt event loop: work runs on the thread that made the
// queue (the application's main thread), in the order submitted; delayed work
// runs from a precise timer. Destroying the queue drops the work still pending,
// so whatever that work holds is released while the application still exists.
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

 private:
  void run(const Work& work, const WorkItem& item) const;

  // Receives the queued work and parents the timers.
  QPointer<QObject> context_;
};

}  // namespace clikora::platform
