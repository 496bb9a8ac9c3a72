#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/clock.hpp"
#include "base/task_queue.hpp"

namespace clikora {

// A SerialQueue backed by one worker thread. Delayed work is ordered by monotonic
// deadline; the worker sleeps until the next deadline and never wakes otherwise.
// Destruction drains nothing: pending work is dropped, running work finishes, and
// sync() on a queue that is shutting down returns without running its work.
class ThreadSerialQueue final : public SerialQueue {
 public:
  explicit ThreadSerialQueue(std::string label);
  ~ThreadSerialQueue() override;

  void async(Work work) override;
  WorkItem asyncAfter(Delay delay, Work work) override;
  void sync(Work work) override;
  [[nodiscard]] bool isCurrent() const override;
  [[nodiscard]] const std::string& label() const override { return label_; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  struct State;

  // False when the queue is shutting down and the work was dropped.
  bool enqueue(Deadline deadline, Work work, std::optional<WorkItem> item);
  static void run(const std::shared_ptr<State>& state, const TaskQueue* queue);

  std::string label_;
  // Shared with the worker, which may outlive the queue when the queue is
  // released from work running on it.
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace clikora
