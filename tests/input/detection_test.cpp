/*
 * Tests the interceptor's detection mode, which records mouse buttons the user presses. It
 * installs one listen-only tap, prints button and wheel events to the console from the tap
 * callback, and hands presses to the completion later on the main queue, so stopping before that
 * queue runs reports nothing. Starting again replaces the tap, a failed tap creation is printed
 * and sent to the exception reporter, and detection keeps running while the debounce taps start
 * and stop.
 */
#include <gmock/gmock.h>

#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Detected {
  std::uint32_t type;
  std::int64_t number;
  platform::Point location;
  bool operator==(const Detected&) const = default;
};

class DetectionTest : public InterceptorTest {
 protected:
  // Each call gives a completion that appends to detected, so results add up across starts.
  MouseInterceptor::DetectionCompletion recorder() {
    return [this](std::uint32_t eventType, std::int64_t number, platform::Point location) {
      detected.push_back({eventType, number, location});
    };
  }
  std::vector<Detected> detected;
};

// Only the listed types are checked: presses, left and other releases and the wheel must be in the
// mask, while moves, drags and keyboard events must not.
TEST_F(DetectionTest, InstallsAListenOnlyTapForButtons) {
  interceptor->startDetection(recorder());
  const auto taps = events.taps();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].spec.location, platform::EventTapLocation::hid);
  EXPECT_EQ(taps[0].spec.placement, platform::EventTapPlacement::headInsert);
  EXPECT_EQ(taps[0].spec.options, platform::EventTapOptions::listenOnly);
  for (std::uint32_t wanted : {type::leftMouseDown, type::leftMouseUp, type::rightMouseDown,
                               type::otherMouseDown, type::otherMouseUp, type::scrollWheel}) {
    EXPECT_TRUE(platform::maskContains(taps[0].spec.mask, wanted)) << wanted;
  }
  for (std::uint32_t unwanted :
       {type::mouseMoved, type::leftMouseDragged, type::rightMouseDragged, type::otherMouseDragged,
        type::keyDown, type::keyUp, type::flagsChanged}) {
    EXPECT_FALSE(platform::maskContains(taps[0].spec.mask, unwanted)) << unwanted;
  }
  EXPECT_THAT(console.lines(), ElementsAre("Detection tap started"));
}

TEST_F(DetectionTest, PressesAreReportedOnTheMainQueue) {
  interceptor->startDetection(recorder());
  console.clear();
  // The lines are printed inside the callback, but the completion waits for the main queue; the
  // release and wheel event below add eight lines between them.
  EXPECT_TRUE(events.feed(mouseEvent(type::rightMouseDown, 1, {12.5, 40})).has_value());
  EXPECT_THAT(detected, IsEmpty());  // not before the callback has returned
  EXPECT_THAT(console.lines(), ElementsAre("--- DETECTED EVENT ---", "Type: 3", "Button: 1",
                                           "----------------------"));
  // The completion runs only when the main queue does.
  scheduler.runUntilIdle();
  EXPECT_THAT(detected, ElementsAre(Detected{type::rightMouseDown, 1, {12.5, 40}}));

  // Releases and wheel events are printed but not reported.
  console.clear();
  EXPECT_TRUE(events.feed(mouseEvent(type::rightMouseUp, 1)).has_value());
  EXPECT_TRUE(events.feed(wheelEvent(1)).has_value());
  scheduler.runUntilIdle();
  EXPECT_EQ(detected.size(), 1u);
  EXPECT_EQ(console.lines().size(), 8u);

  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 4)).has_value());
  EXPECT_TRUE(events.feed(mouseEvent(type::leftMouseDown, 0)).has_value());
  scheduler.runUntilIdle();
  EXPECT_EQ(detected.size(), 3u);
  EXPECT_EQ(detected[1].number, 4);
  EXPECT_EQ(detected[2].type, type::leftMouseDown);
}

TEST_F(DetectionTest, KeysTypedWhileRecordingNeverReachTheConsole) {
  interceptor->startDetection(recorder());
  console.clear();
  // Key downs, key ups and modifier changes leave no console line and no report.
  platform::Event key(type::keyDown);
  key.setIntegerField(field::keyboardKeycode, 0x2A);
  events.feed(key);
  key.setType(type::keyUp);
  events.feed(key);
  events.feed(flagsEvent(flag::shift));
  scheduler.runUntilIdle();
  EXPECT_THAT(console.lines(), IsEmpty());
  EXPECT_THAT(detected, IsEmpty());

  // No line names a key code, even for button events.
  events.feed(mouseEvent(type::leftMouseDown, 0));
  for (const auto& line : console.lines()) EXPECT_EQ(line.find("Keycode"), std::string::npos);
}

// A press queued before stopDetection is discarded when the queue runs, and stopping twice prints
// only once.
TEST_F(DetectionTest, StopBeforeTheQueuedWorkRunsReportsNothing) {
  interceptor->startDetection(recorder());
  events.feed(mouseEvent(type::leftMouseDown, 0));
  console.clear();
  interceptor->stopDetection();
  scheduler.runUntilIdle();
  EXPECT_THAT(detected, IsEmpty());
  EXPECT_THAT(console.lines(), ElementsAre("Detection tap stopped"));
  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_FALSE(interceptor->isDetecting());

  // A second stop does nothing.
  console.clear();
  interceptor->stopDetection();
  EXPECT_THAT(console.lines(), IsEmpty());
}

// A second start stops the first tap before creating the new one, so exactly one tap remains.
TEST_F(DetectionTest, RestartReplacesTheRunningTap) {
  interceptor->startDetection(recorder());
  interceptor->startDetection(recorder());
  EXPECT_THAT(console.lines(), ElementsAre("Detection tap started", "Detection tap stopped",
                                           "Detection tap started"));
  EXPECT_EQ(events.taps().size(), 1u);
}

// The same line goes to the console and, as an EventTapError with a detection_tap context, to the
// reporter, and detection stays off.
TEST_F(DetectionTest, FailureIsPrintedAndReported) {
  events.setTapCreationFails(true);
  interceptor->startDetection(recorder());
  EXPECT_THAT(console.lines(), ElementsAre("Failed to create detection tap. Make sure "
                                           "Accessibility permissions are granted."));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].type, "EventTapError");
  EXPECT_EQ(reporter.reports[0].value, console.lines()[0]);
  EXPECT_EQ(reporter.reports[0].properties,
            (ExceptionReporter::Properties{{"context", "detection_tap"}}));
  EXPECT_FALSE(interceptor->isDetecting());
}

// A tap that cannot join the run loop is kept without a console line, counts as detecting and is
// removed by stopDetection.
TEST_F(DetectionTest, TapThatCannotReachTheLoopStaysUntilStopped) {
  events.setRunLoopAttachFails(true);
  interceptor->startDetection(recorder());
  EXPECT_THAT(console.lines(), IsEmpty());
  EXPECT_TRUE(interceptor->isDetecting());
  interceptor->stopDetection();
  EXPECT_THAT(console.lines(), ElementsAre("Detection tap stopped"));
}

// start and stop of the debounce tap leave the detection tap in place, and the recorded press
// still reaches applications.
TEST_F(DetectionTest, IndependentOfTheOtherTaps) {
  interceptor->startDetection(recorder());
  interceptor->start({.buttons = {button(type::leftMouseDown, 0, 100)}});
  interceptor->stop();
  EXPECT_TRUE(interceptor->isDetecting());
  EXPECT_EQ(events.taps().size(), 1u);
  // It only listens: a press it records passes on to the applications.
  EXPECT_TRUE(events.feed(mouseEvent(type::leftMouseDown, 0)).has_value());
  scheduler.runUntilIdle();
  EXPECT_EQ(detected.size(), 1u);
}

}  // namespace
}  // namespace clikora::testing
