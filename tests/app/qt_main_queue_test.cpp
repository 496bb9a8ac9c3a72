/*
 * Tests QtMainQueue on a QCoreApplication owned by the fixture: the order of async and delayed
 * work, cancellation, sync called from a worker thread, and release of pending work when the queue
 * is destroyed. runUntil spins a nested event loop that checks a condition every millisecond. It
 * gives up after five seconds, so a hung test fails on its expectations instead of blocking.
 */
#include "platform/qt/qt_main_queue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;

class QtMainQueueTest : public ::testing::Test {
 protected:
  // Runs the event loop until `done` or a bounded time has passed.
  void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    // The cap quits the loop whether or not the condition held; the caller's checks then report
    // the failure.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
  }

  // These members are declared before application so they are initialised first; QCoreApplication
  // needs argc and argv to stay valid while it lives.
  int argc = 1;
  char name[8] = "clikora";
  char* argv[2] = {name, nullptr};
  QCoreApplication application{argc, argv};
};

TEST_F(QtMainQueueTest, RunsWorkInOrderAndDelayedWorkByDeadline) {
  platform::QtMainQueue queue;
  std::vector<int> order;
  queue.asyncAfter(30ms, [&] { order.push_back(3); });
  queue.asyncAfter(10ms, [&] { order.push_back(2); });
  queue.async([&] {
    EXPECT_TRUE(queue.isCurrent());
    order.push_back(1);
  });
  // A cancelled delayed item must never run, even though its 5 ms deadline comes before the
  // others.
  const WorkItem cancelled = queue.asyncAfter(5ms, [&] { order.push_back(99); });
  cancelled.cancel();
  EXPECT_TRUE(order.empty());  // nothing runs inside the call
  runUntil([&] { return order.size() >= 3; });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(QtMainQueueTest, SyncFromAnotherThreadWaitsForTheMainLoop) {
  platform::QtMainQueue queue;
  bool ran = false;
  bool finished = false;
  std::thread worker([&] {
    EXPECT_FALSE(queue.isCurrent());
    // sync blocks the worker until the main loop runs the block; ran ends up true only if the
    // block ran on the queue's own thread.
    queue.sync([&] { ran = queue.isCurrent(); });
    finished = true;
  });
  runUntil([&] { return ran; });
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(finished);
}

// The delayed block holds the last share of held, so watch shows whether the queue still keeps
// that block alive.
TEST_F(QtMainQueueTest, DestroyingTheQueueReleasesPendingWorkWithoutRunningIt) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  bool ranAtOnce = false;
  bool ranLater = false;
  {
    platform::QtMainQueue queue;
    queue.async([&] { ranAtOnce = true; });
    // Its timer is running by the time the queue goes away.
    queue.asyncAfter(10s, [held, &ranLater] { ranLater = true; });
    held.reset();
    runUntil([&] { return ranAtOnce; });
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
  QCoreApplication::processEvents();
  // The timer's event, if it fires after destruction, must not run the released block.
  EXPECT_FALSE(ranLater);
}

}  // namespace
}  // namespace clikora::testing
