#include "platform/qt/qt_main_queue.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

namespace clikora::platform {

struct QtMainQueue::Inbox {
  std::mutex mutex;
  std::deque<Work> items;
  bool closed = false;
};

namespace {

// Runs everything in the inbox when its wake-up event arrives. The event itself
// is never read: it only says "look in the inbox".
class InboxReceiver final : public QObject {
 public:
  explicit InboxReceiver(std::shared_ptr<QtMainQueue::Inbox> inbox) : inbox_(std::move(inbox)) {}

 protected:
  void customEvent(QEvent* /*wakeUp*/) override {
    std::deque<TaskQueue::Work> batch;
    {
      std::lock_guard lock(inbox_->mutex);
      batch.swap(inbox_->items);
    }
    for (auto& work : batch) work();
  }

 private:
  std::shared_ptr<QtMainQueue::Inbox> inbox_;
};

const QEvent::Type kWakeUpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

QtMainQueue::QtMainQueue()
    : inbox_(std::make_shared<Inbox>()),
      context_(new InboxReceiver(inbox_)),
      mainThread_(QThread::currentThread()) {}

QtMainQueue::~QtMainQueue() {
  std::deque<Work> dropped;
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->closed = true;
    dropped.swap(inbox_->items);
  }
  delete context_.data();
}

bool QtMainQueue::isCurrent() const {
  return CurrentQueueScope::current() == this;
}

void QtMainQueue::run(const Work& work, const WorkItem& item) const {
  if (item.isCancelled()) return;
  CurrentQueueScope scope(this);
  work();
}

bool QtMainQueue::post(Work work) {
  std::lock_guard lock(inbox_->mutex);
  if (inbox_->closed) return false;
  const bool wasEmpty = inbox_->items.empty();
  inbox_->items.push_back(std::move(work));
  // One wake-up per batch: work posted while a batch runs lands in a new one.
  if (wasEmpty) QCoreApplication::postEvent(context_.data(), new QEvent(kWakeUpEvent));
  return true;
}

void QtMainQueue::async(Work work) {
  post([this, work = std::move(work)] { run(work, WorkItem{}); });
}

WorkItem QtMainQueue::asyncAfter(Delay delay, Work work) {
  WorkItem item;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay);
  const int interval = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
      0, std::min<std::chrono::milliseconds::rep>(milliseconds.count(), INT32_MAX)));
  // Timers belong to the context's thread, so they are made there; as children
  // of the context they and the work they hold go when the queue goes.
  post([this, interval, item, work = std::move(work)]() mutable {
    auto* timer = new QTimer(context_.data());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, item, work = std::move(work)] {
      timer->deleteLater();
      run(work, item);
    });
    timer->start(interval);
  });
  return item;
}

void QtMainQueue::sync(Work work) {
  if (isCurrent()) {
    CurrentQueueScope scope(this);
    work();
    return;
  }
  // The waiter is released when the work has run, and also when the queue is
  // destroyed first and the work with it (the promise then breaks).
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  const bool queued = post([this, &work, done] {
    run(work, WorkItem{});
    done->set_value();
  });
  done.reset();
  if (queued) finished.wait();
}

}  // namespace clikora::platform
