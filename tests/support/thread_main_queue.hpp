#pragma once

#include <memory>
#include <string>

#include "base/task_queue.hpp"
#include "base/thread_serial_queue.hpp"

namespace clikora::testing {

// A main queue on a real thread, so that input reports reach a request that
// blocks the test thread, as the main run loop delivers them to the metrics queue.
class ThreadMainQueue final : public MainQueue {
 public:
  ThreadMainQueue() : queue_(std::make_unique<ThreadSerialQueue>("test.main")) {}
  void async(Work work) override { queue_->async(std::move(work)); }
  WorkItem asyncAfter(Delay delay, Work work) override {
    return queue_->asyncAfter(delay, std::move(work));
  }
  void sync(Work work) override { queue_->sync(std::move(work)); }
  [[nodiscard]] bool isCurrent() const override { return queue_->isCurrent(); }
  // Waits until everything queued so far has run.
  void drain() {
    queue_->sync([] {});
  }

 private:
  std::unique_ptr<ThreadSerialQueue> queue_;
};

}  // namespace clikora::testing
