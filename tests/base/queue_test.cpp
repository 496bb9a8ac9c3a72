/*
 * Tests two kinds of serial queue. The first is a virtual scheduler whose clock moves only when
 * the test advances it, so deadlines can be checked exactly. The second is a thread-backed queue
 * that runs its work on a thread of its own. Both run due work by deadline and then by submission,
 * skip cancelled work and report whether the caller is on the queue. The thread queue also waits
 * in sync, drops pending work when destroyed, and may be released from its own work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "base/thread_serial_queue.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

TEST(VirtualSchedulerTest, RunsDueWorkInDeadlineThenSubmissionOrder) {
  sim::VirtualScheduler scheduler;
  auto main = scheduler.mainQueue();
  auto serial = scheduler.makeSerialQueue("serial");
  std::vector<std::string> order;
  main->asyncAfter(500ms, [&] { order.push_back("main 0.5s"); });
  serial->asyncAfter(100ms, [&] { order.push_back("serial 0.1s"); });
  main->async([&] {
    order.push_back("main now");
    main->async([&] { order.push_back("main now, nested"); });
  });
  serial->async([&] { order.push_back("serial now"); });

  // Three items are due now, including the one queued from inside "main now"; neither delayed item
  // is due yet, so the call returns 3.
  EXPECT_EQ(scheduler.runUntilIdle(), 3U);
  EXPECT_EQ(order, (std::vector<std::string>{"main now", "serial now", "main now, nested"}));
  // At 499ms only the serial 100ms item is due. One more millisecond brings the 500ms item, and
  // uptime then reads exactly 500ms.
  scheduler.advance(499ms);
  EXPECT_EQ(order.back(), "serial 0.1s");
  scheduler.advance(1ms);
  EXPECT_EQ(order.back(), "main 0.5s");
  EXPECT_EQ(scheduler.uptime(), 500ms);
}

TEST(VirtualSchedulerTest, CancelledWorkDoesNotRunAndQueuesKnowWhenCurrent) {
  sim::VirtualScheduler scheduler;
  auto main = scheduler.mainQueue();
  auto serial = scheduler.makeSerialQueue("serial");
  bool ran = false;
  // Cancelling through the handle that asyncAfter returns keeps the item from running, even under
  // runAll.
  main->asyncAfter(1s, [&] { ran = true; }).cancel();
  bool mainWasCurrent = false, serialWasCurrent = true;
  main->async([&] {
    mainWasCurrent = main->isCurrent();
    serialWasCurrent = serial->isCurrent();
  });
  scheduler.runAll();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(mainWasCurrent);
  EXPECT_FALSE(serialWasCurrent);
  EXPECT_FALSE(main->isCurrent());
}

TEST(VirtualSchedulerTest, WallClockShiftLeavesUptimeAlone) {
  sim::VirtualScheduler scheduler(Date{100});
  scheduler.advance(2s);
  // now() moves back by 3600 seconds, giving 100 + 2 - 3600, while uptime keeps the 2s from
  // advance.
  scheduler.shiftWallClock(-3600);
  EXPECT_EQ(scheduler.now(), Date{100 + 2 - 3600});
  EXPECT_EQ(scheduler.uptime(), 2s);
}

TEST(ThreadSerialQueueTest, RunsInOrderOnItsThreadAndSyncWaits) {
  ThreadSerialQueue queue("test.serial");
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
  bool current = false;
  queue.sync([&] {
    current = queue.isCurrent();
    queue.sync([&] { order.push_back(100); });  // re-entrant sync runs at once
  });
  EXPECT_TRUE(current);
  EXPECT_FALSE(queue.isCurrent());
  // The outer sync runs after the 100 async items queued before it, so order holds 0 through 100
  // when it returns.
  ASSERT_EQ(order.size(), 101U);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ThreadSerialQueueTest, DelayedWorkRunsByDeadlineAndCancelledWorkNever) {
  ThreadSerialQueue queue("test.delayed");
  // Hold the worker until everything is queued, so a busy machine cannot let an
  // item run before the test has cancelled it.
  std::promise<void> gate;
  queue.async([opened = gate.get_future().share()] { opened.wait(); });
  std::atomic<bool> cancelledRan = false;
  std::promise<std::vector<int>> result;
  std::vector<int> order;
  queue.asyncAfter(200ms, [&] {
    order.push_back(2);
    result.set_value(order);
  });
  // Once the gate opens, the item queued with no delay runs first, then the 5ms item and last the
  // 200ms item, so the result reads 0, 1, 2.
  queue.asyncAfter(5ms, [&] { order.push_back(1); });
  queue.asyncAfter(10ms, [&] { cancelledRan = true; }).cancel();
  queue.async([&] { order.push_back(0); });
  gate.set_value();
  // The 200ms item sets the promise last, so get blocks until all the work has run.
  EXPECT_EQ(result.get_future().get(), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(cancelledRan);
}

TEST(ThreadSerialQueueTest, DestructionDropsPendingWork) {
  std::atomic<bool> ran = false;
  {
    ThreadSerialQueue queue("test.drop");
    // The queue is destroyed while an item is pending an hour away, and that item never runs.
    queue.asyncAfter(1h, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(ThreadSerialQueueTest, MayBeReleasedFromItsOwnWork) {
  auto owner = std::make_shared<ThreadSerialQueue>("test.self-release");
  ThreadSerialQueue& queue = *owner;
  std::promise<void> gate;
  std::promise<void> released;
  // The work holds the last reference and drops it on the queue's own thread,
  // once the test has stopped touching the queue.
  queue.async([owner = std::move(owner), opened = gate.get_future().share(), &released]() mutable {
    opened.wait();
    // Resetting drops the last reference on the queue's own thread, so the queue is destroyed from
    // inside its own work. The promise lets the test wait until that has happened.
    owner.reset();
    released.set_value();
  });
  gate.set_value();
  released.get_future().wait();
}

}  // namespace
}  // namespace clikora
