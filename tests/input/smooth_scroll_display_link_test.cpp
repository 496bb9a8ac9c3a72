// The frame clocks behind the smooth-scroll engine: the simulated link that tests
// tick, and the Linux frame-clock thread (briefly, at 1 kHz, on real time).
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/frame_clock_display_link.hpp"
#include "platform/sim/sim_display_link.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using platform::FrameClockDisplayLink;
using platform::FrameClockDisplayLinkFactory;

// The callback stops the link on the second frame. tick reports whether a running link received a
// frame: false before start, true for 2 and 3, false for 4. A second start returns true without
// adding to startCount, and once the link is destroyed, ticks reach nothing.
TEST(SimDisplayLink, TicksOnlyWhileRunningAndStopsFromItsOwnCallback) {
  sim::SimDisplayLinkFactory factory;
  auto link = factory.createWithActiveDisplays();
  ASSERT_NE(link, nullptr);
  std::vector<Uptime> frames;
  link->setOutputCallback([&](Uptime time) {
    frames.push_back(time);
    if (frames.size() == 2) link->stop();
  });

  EXPECT_FALSE(factory.tick(Uptime{1}));
  ASSERT_TRUE(link->start());
  EXPECT_TRUE(link->start());  // already running
  EXPECT_TRUE(factory.isRunning());
  EXPECT_TRUE(factory.tick(Uptime{2}));
  EXPECT_TRUE(factory.tick(Uptime{3}));  // stops itself
  EXPECT_FALSE(factory.tick(Uptime{4}));
  EXPECT_FALSE(link->isRunning());
  EXPECT_EQ(frames, (std::vector<Uptime>{Uptime{2}, Uptime{3}}));
  EXPECT_EQ(factory.startCount(), 1u);
  EXPECT_EQ(factory.stopCount(), 1u);

  link.reset();
  EXPECT_EQ(factory.liveCount(), 0u);
  EXPECT_FALSE(factory.tick(Uptime{5}));
}

// A failed start leaves the link stopped and can be retried; the failed creation is not counted in
// createdCount.
TEST(SimDisplayLink, CreationAndStartFailOnRequest) {
  sim::SimDisplayLinkFactory factory;
  factory.setCreationFails(true);
  EXPECT_EQ(factory.createWithActiveDisplays(), nullptr);
  factory.setCreationFails(false);
  auto link = factory.createWithActiveDisplays();
  factory.setStartFails(true);
  EXPECT_FALSE(link->start());
  EXPECT_FALSE(link->isRunning());
  factory.setStartFails(false);
  EXPECT_TRUE(link->start());
  EXPECT_EQ(factory.createdCount(), 1u);
}

// Usable rates are finite and in (0, 10000]; for any other rate the factory returns null. The
// default period is 1/60 s rounded to 16,666,667 ns, and 1000 Hz gives exactly 1 ms.
TEST(FrameClockDisplayLink, TakesOnlyRatesItCanKeep) {
  struct Case {
    double rate;
    bool usable;
  };
  const Case cases[] = {{60, true},
                        {144, true},
                        {10'000, true},
                        {0, false},
                        {-60, false},
                        {10'001, false},
                        {std::numeric_limits<double>::quiet_NaN(), false},
                        {std::numeric_limits<double>::infinity(), false}};
  for (const Case& value : cases) {
    EXPECT_EQ(FrameClockDisplayLink::isUsableRate(value.rate), value.usable) << value.rate;
    FrameClockDisplayLinkFactory factory(value.rate);
    EXPECT_EQ(factory.createWithActiveDisplays() != nullptr, value.usable) << value.rate;
  }
  EXPECT_EQ(FrameClockDisplayLink().period(), std::chrono::nanoseconds(16'666'667));
  EXPECT_EQ(FrameClockDisplayLink(1000).period(), 1ms);
}

// Records frames and lets the test wait for a count, for a bounded time.
class FrameRecorder {
 public:
  // Notifying under the lock wakes waitFor so it rechecks the count.
  void record(Uptime time) {
    std::lock_guard lock(mutex_);
    times_.push_back(time);
    changed_.notify_all();
  }
  // Returns false if the count is not reached within 3 s, so a stalled clock fails the test
  // instead of hanging it.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 3s, [&] { return times_.size() >= count; });
  }
  std::vector<Uptime> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  // Mutable so the const times() can still lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Uptime> times_;
};

// Frames are stopped from the callback at exactly 20. Each frame time must lie a whole number of
// periods after the first, which holds only if deadlines are absolute rather than measured from
// the last wake-up.
TEST(FrameClockDisplayLink, FramesKeepToTheGridAndAStoppedLinkStaysAsleep) {
  FrameClockDisplayLink link(1000);
  FrameRecorder recorder;
  std::atomic<int> seen{0};
  link.setOutputCallback([&](Uptime time) {
    recorder.record(time);
    if (++seen == 20) link.stop();  // from inside the callback
  });
  ASSERT_TRUE(link.start());
  ASSERT_TRUE(recorder.waitFor(20));

  const auto times = recorder.times();
  for (std::size_t index = 1; index < times.size(); ++index) {
    EXPECT_GT(times[index], times[index - 1]);
    // Absolute deadlines: every frame is a whole number of periods after the first.
    EXPECT_EQ((times[index] - times[0]) % link.period(), Uptime{0}) << index;
  }

  // Stopped from its own callback: no more frames and no more wake-ups.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(link.isRunning());
  const auto wakes = link.wakeCount();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(link.wakeCount(), wakes);
  EXPECT_EQ(link.frameCount(), 20u);
  EXPECT_EQ(recorder.times().size(), 20u);

  // It starts again, and a stop from outside quiets it as well.
  ASSERT_TRUE(link.start());
  ASSERT_TRUE(recorder.waitFor(25));
  link.stop();
  std::this_thread::sleep_for(50ms);
  const auto frames = link.frameCount();
  const auto wakesAfterStop = link.wakeCount();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(link.frameCount(), frames);
  EXPECT_EQ(link.wakeCount(), wakesAfterStop);
}

// A wake count of 0 after 10 ms shows no clock thread runs until start.
TEST(FrameClockDisplayLink, ALinkNeverStartedMakesNoThread) {
  FrameClockDisplayLink link(1000);
  link.setOutputCallback([](Uptime) {});
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(link.wakeCount(), 0u);
  EXPECT_FALSE(link.isRunning());
}

// The link is destroyed at the closing brace while its 2 ms callback may still be sleeping;
// inCallback reading 0 afterwards shows the destructor waited for the callback to return.
TEST(FrameClockDisplayLink, DestructionWaitsForARunningCallback) {
  std::atomic<int> inCallback{0};
  std::atomic<int> calls{0};
  {
    FrameClockDisplayLink link(1000);
    link.setOutputCallback([&](Uptime) {
      ++inCallback;
      ++calls;
      std::this_thread::sleep_for(2ms);
      --inCallback;
    });
    ASSERT_TRUE(link.start());
    while (calls.load() == 0) std::this_thread::yield();
  }
  EXPECT_EQ(inCallback.load(), 0);
}

}  // namespace
}  // namespace clikora::testing
