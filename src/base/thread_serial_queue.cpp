#include "base/thread_serial_queue.hpp"

#include <algorithm>
#include <future>
#include <tuple>
#include <vector>

namespace clikora {

struct ThreadSerialQueue::State {
  struct Scheduled {
    Deadline deadline;
    std::uint64_t sequence = 0;
    Work work;
    std::optional<WorkItem> item;  // none: work that cannot be cancelled
  };
  // Orders the heap so that its front is the earliest deadline, and equal
  // deadlines keep submission order.
  static bool runsLater(const Scheduled& a, const Scheduled& b) {
    return std::tie(a.deadline, a.sequence) > std::tie(b.deadline, b.sequence);
  }

  std::mutex mutex;
  std::condition_variable wake;
  // A heap in a vector that keeps its capacity, so that a steady stream of work
  // allocates nothing once the queue has been as long as it gets.
  std::vector<Scheduled> pending;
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
  enqueue(std::chrono::steady_clock::now(), std::move(work), std::nullopt);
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
      std::nullopt);
  // A queue that is shutting down takes no more work; waiting would never end.
  if (queued) finished.wait();
}

bool ThreadSerialQueue::isCurrent() const {
  return CurrentQueueScope::current() == this;
}

bool ThreadSerialQueue::enqueue(Deadline deadline, Work work, std::optional<WorkItem> item) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->pending.push_back(
        State::Scheduled{deadline, state_->nextSequence++, std::move(work), std::move(item)});
    std::push_heap(state_->pending.begin(), state_->pending.end(), State::runsLater);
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
    const Deadline deadline = state->pending.front().deadline;
    if (deadline > std::chrono::steady_clock::now()) {
      state->wake.wait_until(lock, deadline);
      continue;
    }
    std::pop_heap(state->pending.begin(), state->pending.end(), State::runsLater);
    State::Scheduled next = std::move(state->pending.back());
    state->pending.pop_back();
    if (next.item && next.item->isCancelled()) continue;
    lock.unlock();
    next.work();
    next = {};  // release captures before taking the lock again
    lock.lock();
  }
}

}  // namespace clikora
