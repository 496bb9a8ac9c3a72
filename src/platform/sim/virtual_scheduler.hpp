#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/task_queue.hpp"

namespace clikora::sim {

// Deterministic virtual time for tests. It is the Clock and it drives every queue
// it makes: nothing runs until the test calls runUntilIdle() or advance(), and
// then work runs on the calling thread in deadline order (submission order for
// equal deadlines). Work may be submitted from any thread.
class VirtualScheduler final : public Clock {
 public:
  explicit VirtualScheduler(Date startDate = Date{800'000'000.0});
  ~VirtualScheduler() override;

  [[nodiscard]] Uptime uptime() const override;
  [[nodiscard]] Date now() const override;

  // Moves only the wall clock (as a user changing the system time would); the
  // monotonic uptime and every deadline are unaffected.
  void shiftWallClock(double seconds);

  [[nodiscard]] std::shared_ptr<MainQueue> mainQueue();
  [[nodiscard]] std::shared_ptr<SerialQueue> makeSerialQueue(std::string label);

  // Runs everything due now, including work that it schedules for now.
  // Returns the number of items run.
  std::size_t runUntilIdle();
  // Advances time step by step to each deadline within `duration`, running what is
  // due, then sets the time to now + duration.
  std::size_t advance(std::chrono::nanoseconds duration);
  // Advances to the last pending deadline (at most `limit` items) and runs everything.
  std::size_t runAll(std::size_t limit = 100'000);

  [[nodiscard]] std::size_t pendingCount() const;
  [[nodiscard]] std::optional<Uptime> nextDeadline() const;

  // Used by the scheduler's queues: runs `work` as `queue`'s after `delay`.
  void post(const TaskQueue* queue, Uptime delay, TaskQueue::Work work, WorkItem item);

 private:
  struct Entry {
    const TaskQueue* queue = nullptr;
    TaskQueue::Work work;
    WorkItem item;
  };

  bool runOneDue(Uptime limit);

  mutable std::mutex mutex_;
  Uptime uptime_{0};
  double wallShift_ = 0;
  Date startDate_;
  std::uint64_t nextSequence_ = 0;
  std::map<std::pair<Uptime, std::uint64_t>, Entry> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<MainQueue> mainQueue_;
};

}  // namespace clikora::sim
