#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "base/clock.hpp"
#include "base/task_queue.hpp"

namespace clikora {

// A SerialQueue backed by one worker thread. Delayed work is ordered by monotonic
// deadline; the worker sleeps until the next deadline and never wakes otherwise.
// Destruction drains nothing: pending work is dropped, running work finishes.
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
  struct Scheduled {
    Work work;
    WorkItem item;
  };
  using Deadline = std::chrono::steady_clock::time_point;

  void enqueue(Deadline deadline, Work work, WorkItem item);
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Keyed by (deadline, sequence) so equal deadlines keep submission order.
  std::map<std::pair<Deadline, std::uint64_t>, Scheduled> pending_;
  std::uint64_t nextSequence_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace clikora
