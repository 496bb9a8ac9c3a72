#include "platform/qt/qt_main_queue.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>

namespace clikora::platform {

QtMainQueue::QtMainQueue() : context_(new QObject()) {}

QtMainQueue::~QtMainQueue() {
  delete context_.data();
}

bool QtMainQueue::isCurrent() const {
  return context_ && QThread::currentThread() == context_->thread();
}

void QtMainQueue::run(const Work& work, const WorkItem& item) const {
  if (item.isCancelled()) return;
  CurrentQueueScope scope(this);
  work();
}

void QtMainQueue::async(Work work) {
  if (!context_) return;
  QMetaObject::invokeMethod(
      context_.data(), [this, work = std::move(work)] { run(work, WorkItem{}); },
      Qt::QueuedConnection);
}

WorkItem QtMainQueue::asyncAfter(Delay delay, Work work) {
  WorkItem item;
  if (!context_) return item;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay);
  const int interval = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
      0, std::min<std::chrono::milliseconds::rep>(milliseconds.count(), INT32_MAX)));
  // Timers belong to the context's thread, so they are made there; as children
  // of the context they and the work they hold go when the queue goes.
  QMetaObject::invokeMethod(
      context_.data(),
      [this, interval, item, work = std::move(work)]() mutable {
        auto* timer = new QTimer(context_.data());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, timer, item, work = std::move(work)] {
                           timer->deleteLater();
                           run(work, item);
                         });
        timer->start(interval);
      },
      Qt::QueuedConnection);
  return item;
}

void QtMainQueue::sync(Work work) {
  if (isCurrent()) {
    CurrentQueueScope scope(this);
    work();
    return;
  }
  if (!context_) return;
  // The waiter is released when the work has run, and also when the queue is
  // destroyed first and the work with it (the promise then breaks).
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  QMetaObject::invokeMethod(
      context_.data(),
      [this, &work, done] {
        run(work, WorkItem{});
        done->set_value();
      },
      Qt::QueuedConnection);
  done.reset();
  finished.wait();
}

}  // namespace clikora::platform
