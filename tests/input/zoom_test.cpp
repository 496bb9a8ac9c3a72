#include <gmock/gmock.h>

#include <cmath>

#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::int64_t kBegan = 1;
constexpr std::int64_t kChanged = 2;
constexpr std::int64_t kEnded = 4;

struct Gesture {
  std::int64_t phase;
  double magnification;
  std::int64_t atMicros;
};

// Tick k of the 120 Hz timer, in whole microseconds after the timer started.
std::int64_t tickMicros(std::int64_t tick) {
  return tick * 1'000'000 / 120;
}

class ZoomTest : public InterceptorTest {
 protected:
  ZoomTest() {
    interceptor->start({.buttons = {}, .cmdScrollZoomEnabled = true});
    events.setCombinedSessionFlags(flag::command);
  }

  // The magnify events posted so far, checked field by field.
  std::vector<Gesture> gestures() const {
    std::vector<Gesture> result;
    for (const auto& entry : events.log()) {
      if (entry.kind != sim::EventLogEntry::Kind::posted) continue;
      const platform::Event& event = entry.event;
      EXPECT_EQ(event.type(), type::gesture);
      EXPECT_EQ(event.integerField(field::gestureHIDType), 8);
      EXPECT_EQ(entry.location, platform::EventTapLocation::hid);
      EXPECT_EQ(event.sourceUserData(), 0);
      result.push_back({event.integerField(field::gesturePhase),
                        event.doubleField(field::gestureZoomValue),
                        std::chrono::duration_cast<std::chrono::microseconds>(entry.at).count()});
    }
    return result;
  }
  std::vector<double> changedPieces() const {
    std::vector<double> pieces;
    for (const Gesture& gesture : gestures()) {
      if (gesture.phase == kChanged) pieces.push_back(gesture.magnification);
    }
    return pieces;
  }
  static double sum(const std::vector<double>& values) {
    double total = 0;
    for (double value : values) total += value;
    return total;
  }
  void notch(platform::Event event = wheelEvent(1)) {
    EXPECT_FALSE(events.feed(std::move(event)).has_value());
  }
  void runToEnd() { scheduler.advance(std::chrono::seconds(2)); }
};

TEST_F(ZoomTest, OneNotchPlaysOutAsOneGesture) {
  notch();
  runToEnd();
  const auto trace = gestures();

  ASSERT_GE(trace.size(), 8u);
  EXPECT_EQ(trace.front().phase, kBegan);
  EXPECT_EQ(trace.front().magnification, 0);
  EXPECT_EQ(trace.front().atMicros, 0);
  // The first piece goes out at once, the others on the ticks.
  const double expected[] = {0.032, 0.032, 0.02544, 0.0193344, 0.014694144};
  for (std::size_t index = 0; index < std::size(expected); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(trace[index + 1].phase, kChanged);
    EXPECT_NEAR(trace[index + 1].magnification, expected[index], 1e-9);
    EXPECT_EQ(trace[index + 1].atMicros, tickMicros(static_cast<std::int64_t>(index)));
  }

  const auto pieces = changedPieces();
  ASSERT_EQ(pieces.size(), 21u);
  EXPECT_NEAR(sum(pieces), 0.16988, 1e-5);
  EXPECT_THAT(
      std::vector(pieces.end() - 3, pieces.end()),
      ElementsAre(DoubleNear(0.0004, 1e-12), DoubleNear(0.0004, 1e-12), DoubleNear(0.0004, 1e-12)));
  // Tick 21 finds less than 0.0004 left, more than 0.14 s after the notch: the end.
  EXPECT_EQ(trace.back().phase, kEnded);
  EXPECT_EQ(trace.back().magnification, 0);
  EXPECT_EQ(trace.back().atMicros, tickMicros(21));
  EXPECT_EQ(trace.size(), 23u);
  // Idle again: no timer is left.
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ZoomTest, GestureEndsNoSoonerThanTheQuietTime) {
  notch(wheelEvent(0, 0.02));  // 0.00034: too little to post
  runToEnd();
  const auto trace = gestures();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].phase, kBegan);
  EXPECT_EQ(trace[1].phase, kEnded);
  // The first tick at least 0.14 s after the notch is tick 17 (141.7 ms).
  EXPECT_EQ(trace[1].atMicros, tickMicros(17));
}

TEST_F(ZoomTest, WheelInputAndPendingAmountAreBounded) {
  struct Case {
    std::vector<platform::Event> notches;
    double posted;  // the total that is played out, less under 0.0004 dropped
  };
  // Point delta 40 at 0.017 adds 0.22, not 0.68. Five quick notches of 0.17 each never
  // leave more than 0.65 pending: four pieces of 0.032 go out between them, then 0.65.
  const Case cases[] = {
      {{wheelEvent(0, 40.0)}, 0.22},
      {{wheelEvent(0, -40.0)}, -0.22},
      {std::vector<platform::Event>(5, wheelEvent(1)), 4 * 0.032 + 0.65},
  };
  for (const Case& value : cases) {
    SCOPED_TRACE(value.posted);
    events.clearLog();
    for (const auto& event : value.notches) notch(event);
    runToEnd();
    const double total = sum(changedPieces());
    EXPECT_LE(std::fabs(total), std::fabs(value.posted) + 1e-12);
    EXPECT_GT(std::fabs(total), std::fabs(value.posted) - 0.0004);
    EXPECT_EQ(std::signbit(total), std::signbit(value.posted));
  }
}

TEST_F(ZoomTest, NegativeDeltaZoomsOutWithTheSamePieces) {
  notch(wheelEvent(1));
  runToEnd();
  const auto zoomIn = changedPieces();
  events.clearLog();
  notch(wheelEvent(-1));
  runToEnd();
  const auto zoomOut = changedPieces();
  ASSERT_EQ(zoomOut.size(), zoomIn.size());
  for (std::size_t index = 0; index < zoomIn.size(); ++index) {
    EXPECT_DOUBLE_EQ(zoomOut[index], -zoomIn[index]);
  }
}

TEST_F(ZoomTest, ReleasingTheShortcutEndsAtOnce) {
  notch();
  advanceMs(20);  // two ticks
  events.setCombinedSessionFlags(0);
  EXPECT_TRUE(events.feed(flagsEvent(0)).has_value());
  scheduler.runUntilIdle();
  auto trace = gestures();
  ASSERT_EQ(trace.size(), 5u);  // began, three pieces, ended
  EXPECT_EQ(trace.back().phase, kEnded);
  EXPECT_EQ(trace.back().atMicros, 20'000);

  // The rest was dropped and no tick follows; wheel events now scroll normally.
  EXPECT_TRUE(events.feed(wheelEvent(1)).has_value());
  runToEnd();
  EXPECT_EQ(gestures().size(), 5u);
}

TEST_F(ZoomTest, ModifierChangeKeepingTheShortcutPasses) {
  notch();
  EXPECT_TRUE(events.feed(flagsEvent(flag::command | flag::alphaShift)).has_value());
  scheduler.runUntilIdle();
  EXPECT_NE(gestures().back().phase, kEnded);
}

TEST_F(ZoomTest, WheelWithoutTheShortcutEndsTheGesture) {
  notch();
  events.setCombinedSessionFlags(flag::command | flag::shift);
  EXPECT_TRUE(events.feed(wheelEvent(1)).has_value());
  scheduler.runUntilIdle();
  EXPECT_EQ(gestures().back().phase, kEnded);
}

TEST_F(ZoomTest, TrackpadInWheelOnlyModeEndsTheGesture) {
  notch();
  platform::Event trackpad = wheelEvent(1);
  trackpad.setDoubleField(field::scrollWheelScrollPhase, 1);
  EXPECT_TRUE(events.feed(trackpad).has_value());
  scheduler.runUntilIdle();
  EXPECT_EQ(gestures().back().phase, kEnded);
}

TEST_F(ZoomTest, StopPostsEndedBeforeItReturns) {
  notch();
  advanceMs(10);
  interceptor->stop();
  const auto trace = gestures();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().phase, kEnded);
  const auto count = trace.size();
  runToEnd();
  EXPECT_EQ(gestures().size(), count);  // no tick follows
}

TEST_F(ZoomTest, FailedEventsDoNotStallTheGesture) {
  // The began event fails: it is not repeated, and the gesture still plays out.
  events.setEventCreationFails(true);
  notch();
  events.setEventCreationFails(false);
  runToEnd();
  auto trace = gestures();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front().phase, kChanged);
  EXPECT_EQ(trace.back().phase, kEnded);
  EXPECT_EQ(changedPieces().size(), 20u);

  // A failed ended still closes the gesture: the next notch opens a new one.
  events.clearLog();
  notch();
  events.setEventCreationFails(true);
  runToEnd();
  events.setEventCreationFails(false);
  notch();
  trace = gestures();
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[trace.size() - 2].phase, kBegan);
}

TEST_F(ZoomTest, NewSensitivityAppliesFromTheNextStep) {
  interceptor->start(
      {.buttons = {}, .cmdScrollZoomEnabled = true, .cmdScrollZoomSensitivity = 0.002});
  notch();  // 10 x 0.002 = 0.02 pending: the first piece is 24 % of it
  const auto pieces = changedPieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(pieces[0], 0.0048, 1e-12);
}

TEST_F(ZoomTest, ZoomOffLeavesWheelEventsAlone) {
  interceptor->start({.buttons = {}, .smoothScrollEnabled = true});
  EXPECT_TRUE(events.feed(wheelEvent(1)).has_value());
  runToEnd();
  EXPECT_THAT(gestures(), IsEmpty());
}

}  // namespace
}  // namespace clikora::testing
