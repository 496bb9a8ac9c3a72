#include "base/thread_serial_queue.hpp"

#include <future>

namespace clikora {

struct ThreadSerialQueue::State {
  struct Scheduled {
    Work work;
    WorkItem item;
  };

  std::mutex mutex;
  std::condition_variable wake;
  // Keyed by (deadline, sequence) so equal deadlines keep submission order.
  std::map<std::pair<Deadline, std::uint64_t>, Scheduled> pending;
  std::uint64_t nextSequence = 0;
  bool stopping = false;
};

ThreadSerialQueue::ThreadSerialQueue(std::string label)
    : label_(std::move(label)),
      state_(std::make_shared<State>()),
      worker_([state = state_, this] { run(state, this); }) {}

ThreadSerialQueue::~ThreadSerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->pending.clear();
  }
  state_->wake.notify_all();
  // The last owner may release the queue from work running on it; the worker
  // then finishes that item and exits on its own, holding its share of the state.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else if (worker_.joinable()) {
    worker_.join();
  }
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
  const bool queued = enqueue(
      std::chrono::steady_clock::now(),
      [&] {
        work();
        done.set_value();
      },
      WorkItem{});
  // A queue that is shutting down takes no more work; waiting would never end.
  if (queued) finished.wait();
}

bool ThreadSerialQueue::isCurrent() const {
  return CurrentQueueScope::current() == this;
}

bool ThreadSerialQueue::enqueue(Deadline deadline, Work work, WorkItem item) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->pending.emplace(std::pair{deadline, state_->nextSequence++},
                            State::Scheduled{std::move(work), std::move(item)});
  }
  state_->wake.notify_one();
  return true;
}

void ThreadSerialQueue::run(const std::shared_ptr<State>& state, const TaskQueue* queue) {
  CurrentQueueScope scope(queue);
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->pending.empty()) {
      state->wake.wait(lock);
      continue;
    }
    auto first = state->pending.begin();
    const Deadline deadline = first->first.first;
    if (deadline > std::chrono::steady_clock::now()) {
      state->wake.wait_until(lock, deadline);
      continue;
    }
    State::Scheduled next = std::move(first->second);
    state->pending.erase(first);
    if (next.item.isCancelled()) continue;
    lock.unlock();
    next.work();
    next = {};  // release captures before taking the lock again
    lock.lock();
  }
}

}  // namespace clikora
