#include "base/thread_serial_queue.hpp"

#include <future>

namespace clikora {

ThreadSerialQueue::ThreadSerialQueue(std::string label)
    : label_(std::move(label)), worker_([this] { run(); }) {}

ThreadSerialQueue::~ThreadSerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ThreadSerialQueue::async(Work work) {
  enqueue(std::chrono::steady_clock::now(), std::move(work), WorkItem{});
}

WorkItem ThreadSerialQueue::asyncAfter(Delay delay, Work work) {
  WorkItem item;
  enqueue(std::chrono::steady_clock::now() + delay, std::move(work), item);
  return item;
}

void ThreadSerialQueue::sync(Work work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  async([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

bool ThreadSerialQueue::isCurrent() const {
  return CurrentQueueScope::current() == this;
}

void ThreadSerialQueue::enqueue(Deadline deadline, Work work, WorkItem item) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_.emplace(std::pair{deadline, nextSequence_++},
                     Scheduled{std::move(work), std::move(item)});
  }
  wake_.notify_one();
}

void ThreadSerialQueue::run() {
  CurrentQueueScope scope(this);
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopping_) return;
    if (pending_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = pending_.begin();
    const Deadline deadline = first->first.first;
    if (deadline > std::chrono::steady_clock::now()) {
      wake_.wait_until(lock, deadline);
      continue;
    }
    Scheduled next = std::move(first->second);
    pending_.erase(first);
    if (next.item.isCancelled()) continue;
    lock.unlock();
    next.work();
    lock.lock();
  }
}

}  // namespace clikora
