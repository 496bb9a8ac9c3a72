/*
 * Runs queued work on a virtual clock for tests. Queues made here send each async or delayed
 * submission to post(), which stores it in an ordered map keyed by due uptime and a rising
 * sequence number. runUntilIdle, advance and runAll all pull entries through runOneDue. runOneDue
 * takes the earliest entry under the lock, moves the clock to its deadline and runs it outside the
 * lock with its queue marked current. Queues see a flag owned by the scheduler only weakly, so a
 * queue that outlives the scheduler drops new work.
 */
#include "platform/sim/virtual_scheduler.hpp"

#include <utility>

namespace clikora::sim {
namespace {

// A queue whose work the scheduler runs on virtual time. It holds only a weak
// link to the scheduler: work submitted after the scheduler is gone is dropped.
template <typename Base>
class VirtualQueue final : public Base {
 public:
  VirtualQueue(VirtualScheduler* scheduler, std::weak_ptr<bool> alive, std::string label)
      : scheduler_(scheduler), alive_(std::move(alive)), label_(std::move(label)) {}

  // A zero delay makes the work due at the current uptime, so the next runUntilIdle runs it after
  // anything posted before it.
  void async(TaskQueue::Work work) override { submit(Uptime{0}, std::move(work), WorkItem{}); }
  WorkItem asyncAfter(TaskQueue::Delay delay, TaskQueue::Work work) override {
    WorkItem item;
    submit(delay, std::move(work), item);
    return item;
  }
  // Everything runs on the test's thread, so synchronous work simply runs now,
  // marked as running on this queue.
  void sync(TaskQueue::Work work) override {
    CurrentQueueScope scope(this);
    work();
  }
  [[nodiscard]] bool isCurrent() const override { return CurrentQueueScope::current() == this; }
  [[nodiscard]] const std::string& label() const override { return label_; }

 private:
  void submit(Uptime delay, TaskQueue::Work work, WorkItem item) {
    // The scheduler's destructor resets its own pointer to this flag, so afterwards lock() yields
    // null and the work is dropped instead of being posted.
    if (auto alive = alive_.lock()) scheduler_->post(this, delay, std::move(work), std::move(item));
  }

  VirtualScheduler* scheduler_;
  std::weak_ptr<bool> alive_;
  std::string label_;
};

// MainQueue has no label; give it one so both queue kinds share one template.
class LabelledMainQueue : public MainQueue {
 public:
  // Declaring label() here lets VirtualQueue<LabelledMainQueue> override label() exactly as
  // VirtualQueue<SerialQueue> does.
  [[nodiscard]] virtual const std::string& label() const = 0;
};

}  // namespace

VirtualScheduler::VirtualScheduler(Date startDate)
    : startDate_(startDate),
      mainQueue_(std::make_shared<VirtualQueue<LabelledMainQueue>>(this, alive_, "main")) {}

VirtualScheduler::~VirtualScheduler() {
  std::lock_guard lock(mutex_);
  // Resetting alive_ makes surviving queues drop later submissions; clearing pending_ destroys
  // queued work without running it.
  alive_.reset();
  pending_.clear();
}

Uptime VirtualScheduler::uptime() const {
  std::lock_guard lock(mutex_);
  return uptime_;
}

Date VirtualScheduler::now() const {
  std::lock_guard lock(mutex_);
  // The wall time is the start date plus elapsed uptime in seconds plus the shift. For example, 90
  // s of uptime after shiftWallClock(-30) gives startDate + 60 s, while uptime() still reads 90 s.
  return startDate_.adding(std::chrono::duration<double>(uptime_).count() + wallShift_);
}

void VirtualScheduler::shiftWallClock(double seconds) {
  std::lock_guard lock(mutex_);
  wallShift_ += seconds;
}

std::shared_ptr<MainQueue> VirtualScheduler::mainQueue() {
  return mainQueue_;
}

std::shared_ptr<SerialQueue> VirtualScheduler::makeSerialQueue(std::string label) {
  return std::make_shared<VirtualQueue<SerialQueue>>(this, alive_, std::move(label));
}

void VirtualScheduler::post(const TaskQueue* queue, Uptime delay, TaskQueue::Work work,
                            WorkItem item) {
  std::lock_guard lock(mutex_);
  // The sequence number grows with every post, so items due at the same uptime run in posting
  // order: (5s,3) runs before (5s,4).
  pending_.emplace(std::pair{uptime_ + delay, nextSequence_++},
                   Entry{queue, std::move(work), std::move(item)});
}

bool VirtualScheduler::runOneDue(Uptime limit) {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    auto first = pending_.begin();
    // Map order makes the first entry the earliest, so one comparison with limit decides whether
    // anything is due.
    if (first == pending_.end() || first->first.first > limit) return false;
    // The clock never moves backward here; it only jumps forward to the deadline being run.
    if (first->first.first > uptime_) uptime_ = first->first.first;
    entry = std::move(first->second);
    pending_.erase(first);
  }
  // A cancelled item has already been taken out, so it still counts as run and the drive loops
  // continue past it.
  if (entry.item.isCancelled()) return true;
  // The lock is released before the work runs, so the work may post more work or read the clock.
  CurrentQueueScope scope(entry.queue);
  entry.work();
  return true;
}

std::size_t VirtualScheduler::runUntilIdle() {
  // runOneDue never moves uptime past the limit read here, so only items due now run, including
  // zero-delay items that they post.
  std::size_t count = 0;
  while (runOneDue(uptime())) ++count;
  return count;
}

std::size_t VirtualScheduler::advance(std::chrono::nanoseconds duration) {
  // The target is fixed once. With items at 3 s and 12 s, advance(10s) from 0 runs the 3 s item,
  // sets uptime to 10 s and leaves the 12 s item pending.
  const Uptime target = uptime() + duration;
  std::size_t count = 0;
  while (runOneDue(target)) ++count;
  std::lock_guard lock(mutex_);
  // After the loop, uptime sits at the last deadline run; this moves it the rest of the way to the
  // target.
  if (uptime_ < target) uptime_ = target;
  return count;
}

std::size_t VirtualScheduler::runAll(std::size_t limit) {
  std::size_t count = 0;
  while (count < limit) {
    // Each pass uses the earliest deadline as its limit, so time jumps straight to it. The limit
    // stops work that keeps rescheduling itself.
    auto deadline = nextDeadline();
    if (!deadline || !runOneDue(*deadline)) break;
    ++count;
  }
  return count;
}

std::size_t VirtualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::optional<Uptime> VirtualScheduler::nextDeadline() const {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  return pending_.begin()->first.first;
}

}  // namespace clikora::sim
