// The zoom queue on a real thread, as in the application; run under ThreadSanitizer
// as well. Waits are bounded polls of a few hundred milliseconds at most.
#include <gmock/gmock.h>

#include <thread>

#include "base/thread_serial_queue.hpp"
#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;

class ZoomThreadTest : public ::testing::Test {
 protected:
  ZoomThreadTest() {
    interceptor = std::make_unique<MouseInterceptor>(MouseInterceptorServices{
        events,
        frontmost,
        SystemClock::shared(),
        *scheduler.mainQueue(),
        [](std::string label) { return std::make_shared<ThreadSerialQueue>(std::move(label)); },
        engine,
        reporter,
    });
    interceptor->start({.buttons = {}, .cmdScrollZoomEnabled = true});
    events.setCombinedSessionFlags(flag::command);
  }

  std::vector<std::int64_t> phases() const {
    std::vector<std::int64_t> result;
    for (const auto& event : events.posted()) {
      result.push_back(event.integerField(field::gesturePhase));
    }
    return result;
  }

  // True once the last posted event is `ended`, polling for at most two seconds.
  bool waitForEnd() const {
    for (int attempt = 0; attempt < 400; ++attempt) {
      const auto seen = phases();
      if (!seen.empty() && seen.back() == 4) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Every gesture is one began, its changed pieces, and one ended.
  static void expectWellFormed(const std::vector<std::int64_t>& seen) {
    bool open = false;
    for (std::int64_t phase : seen) {
      if (phase == 1) {
        EXPECT_FALSE(open);
        open = true;
      } else {
        EXPECT_TRUE(open) << "phase " << phase << " outside a gesture";
        if (phase == 4) open = false;
      }
    }
    EXPECT_FALSE(open);
  }

  LogCapture console;
  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&SystemClock::shared()};
  sim::SimFrontmostApplication frontmost;
  FakeSmoothScrollEngine engine;
  RecordingReporter reporter;
  std::unique_ptr<MouseInterceptor> interceptor;
};

TEST_F(ZoomThreadTest, GesturesPlayOutOnTheZoomThread) {
  for (int index = 0; index < 5; ++index) {
    // A new sensitivity is handed over while the zoom thread may be ticking.
    interceptor->start({.buttons = {},
                        .cmdScrollZoomEnabled = true,
                        .cmdScrollZoomSensitivity = 0.01 + 0.002 * index});
    EXPECT_FALSE(events.feed(wheelEvent(1)).has_value());
  }
  ASSERT_TRUE(waitForEnd());
  expectWellFormed(phases());
}

TEST_F(ZoomThreadTest, EndsAndStepsInterleave) {
  for (int round = 0; round < 20; ++round) {
    events.setCombinedSessionFlags(flag::command);
    EXPECT_FALSE(events.feed(wheelEvent(round % 2 == 0 ? 1 : -1)).has_value());
    events.setCombinedSessionFlags(0);
    EXPECT_TRUE(events.feed(flagsEvent(0)).has_value());  // end, without waiting
  }
  ASSERT_TRUE(waitForEnd());
  expectWellFormed(phases());
}

TEST_F(ZoomThreadTest, StopEndsTheGestureBeforeReturning) {
  EXPECT_FALSE(events.feed(wheelEvent(3)).has_value());
  interceptor->stop();
  auto seen = phases();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 4);
  expectWellFormed(seen);
  std::this_thread::sleep_for(30ms);  // a few frame intervals: no tick may follow
  EXPECT_EQ(phases().size(), seen.size());
}

TEST_F(ZoomThreadTest, DestroyingMidGestureCancelsTheTimer) {
  EXPECT_FALSE(events.feed(wheelEvent(3)).has_value());
  interceptor.reset();
  const auto count = events.posted().size();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(events.posted().size(), count);
}

}  // namespace
}  // namespace clikora::testing
