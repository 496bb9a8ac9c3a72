#pragma once

#include <memory>
#include <string>

#include "base/task_queue.hpp"
#include "base/thread_serial_queue.hpp"

namespace clikora::vm {

// A main queue on a thread of its own, standing in for the program's Qt loop.
class ThreadMainQueue final : public MainQueue {
 public:
  void async(Work work) override { queue_.async(std::move(work)); }
  WorkItem asyncAfter(Delay delay, Work work) override {
    return queue_.asyncAfter(delay, std::move(work));
  }
  void sync(Work work) override { queue_.sync(std::move(work)); }
  [[nodiscard]] bool isCurrent() const override { return queue_.isCurrent(); }

 private:
  ThreadSerialQueue queue_{"main"};
};

}  // namespace clikora::vm
