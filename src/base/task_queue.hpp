#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace clikora {

// A handle to work scheduled for later; cancelling it before it runs keeps it
// from running. Copies share the same cancellation state. Thread-safe.
class WorkItem {
 public:
  WorkItem() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { cancelled_->store(true); }
  [[nodiscard]] bool isCancelled() const { return cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A queue that runs work one item at a time, in order.
class TaskQueue {
 public:
  using Work = std::function<void()>;
  using Delay = std::chrono::nanoseconds;

  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  virtual ~TaskQueue() = default;

  virtual void async(Work work) = 0;
  // Runs `work` after `delay` unless the returned item is cancelled first.
  virtual WorkItem asyncAfter(Delay delay, Work work) = 0;
  // Runs `work` on the queue and waits for it. Called from the queue itself, it
  // runs the work at once instead of deadlocking.
  virtual void sync(Work work) = 0;
  // True when called from work running on this queue.
  [[nodiscard]] virtual bool isCurrent() const = 0;
};

// The main run loop: every model mutation and view update runs here.
class MainQueue : public TaskQueue {};

// A labelled serial queue (zoom, posting, metrics, analytics, Bluetooth).
class SerialQueue : public TaskQueue {
 public:
  [[nodiscard]] virtual const std::string& label() const = 0;
};

// Marks the queue whose work runs on this thread, for isCurrent(). Implementations
// open one scope around each item they run.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const TaskQueue* queue);
  ~CurrentQueueScope();
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

  static const TaskQueue* current();

 private:
  const TaskQueue* previous_;
};

}  // namespace clikora
