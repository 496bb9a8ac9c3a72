/*
 * Tests AppState's button recording. startButtonDetection sets isDetecting, starts the
 * interceptor's detection and hands it a completion. Each press reported through that completion
 * is handled on a later main-queue turn. A handled press is appended to targetedButtons with the
 * default time unless an equal entry is already listed, or unless it lands on the Stop button's
 * rectangle as read at handling time. A press without a position is judged where the pointer is.
 * Recording writes the profiles once and reaches a running interceptor, and stopping clears the
 * flag and the rectangle before stopping detection.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app_fixture.hpp"

namespace clikora::testing {
namespace {

namespace type = platform::event_type;

// Keeps the Stop button's rectangle in a member, so a test can move it between a press and its
// handling.
class ButtonRecordingTest : public AppStateTest {
 protected:
  // Starts a recording whose Stop button answers with whatever `stopArea` holds
  // when a press is handled.
  void startRecording() {
    // The lambda reads stopArea whenever it is called instead of copying it, which is what lets
    // later assignments take effect.
    state->startButtonDetection([this] { return stopArea; });
  }

  // Delivers a press the way the interceptor does, then lets the main queue run.
  void press(std::uint32_t eventType, std::int64_t number, platform::Point location = {5, 5}) {
    ASSERT_TRUE(interceptor.detectionCompletion);
    // The completion is only set once detection has started, so startRecording must come first.
    interceptor.detectionCompletion(eventType, number, location);
    scheduler.runUntilIdle();
  }

  // Empty means no Stop button is shown, so no press is excluded.
  std::optional<ScreenRect> stopArea;
};

// The hook captures isDetecting at the moment detection starts, which proves the flag is set
// first; detection start is also the only interceptor call.
TEST_F(ButtonRecordingTest, StartingSetsTheFlagBeforeTheInterceptorStarts) {
  makeState();
  std::optional<bool> flagWhenStarted;
  interceptor.whenDetectionStarts = [&] { flagWhenStarted = *state->isDetecting; };

  startRecording();
  EXPECT_EQ(flagWhenStarted, true);
  EXPECT_EQ(interceptor.calls, std::vector<std::string>{"startDetection"});
}

TEST_F(ButtonRecordingTest, EachPressIsAddedWithTheDefaultTimeUnlessAnEqualEntryIsListed) {
  const TargetButton left{type::leftMouseDown, 0, 200};
  struct Case {
    const char* name;
    std::vector<TargetButton> listed;
    std::uint32_t eventType;
    std::int64_t number;
    std::vector<TargetButton> expected;
  };
  // Entries compare on event type, number and time together. A repeat of all three is skipped,
  // while a time of 150 or a listed entry without a number gives a second entry. New entries go to
  // the end of the list.
  const Case cases[] = {
      {"left into an empty list", {}, type::leftMouseDown, 0, {left}},
      {"an exact repeat", {left}, type::leftMouseDown, 0, {left}},
      {"another debounce time is another entry",
       {{type::leftMouseDown, 0, 150}},
       type::leftMouseDown,
       0,
       {{type::leftMouseDown, 0, 150}, left}},
      {"a listed entry without a number is another entry",
       {{type::otherMouseDown, std::nullopt, 200}},
       type::otherMouseDown,
       2,
       {{type::otherMouseDown, std::nullopt, 200}, {type::otherMouseDown, 2, 200}}},
      {"a side button after the left one",
       {left},
       type::otherMouseDown,
       4,
       {left, {type::otherMouseDown, 4, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case, seeded by assigning targetedButtons before recording starts.
    makeState();
    state->targetedButtons = c.listed;
    startRecording();
    press(c.eventType, c.number);
    EXPECT_EQ(*state->targetedButtons, c.expected);
    // The change is also written to the first stored profile, not just kept in memory.
    EXPECT_EQ(storedProfiles().front().settings.targetedButtons, c.expected);
  }
}

// Rectangles are x, y, width, height, and containment is half-open. The top-left corner counts as
// inside, but the right edge at x 250 (100+150) and the bottom edge at y 222 (200+22) are outside.
// A negative size spans back from its origin, so {250,222,-150,-22} covers the same area.
TEST_F(ButtonRecordingTest, APressInsideTheLiveStopAreaIsIgnored) {
  const ScreenRect stop{100, 200, 150, 22};
  struct Case {
    const char* name;
    std::optional<ScreenRect> area;
    platform::Point location;
    bool recorded;
  };
  const Case cases[] = {
      {"inside", stop, {160, 210}, false},
      {"on the top-left corner", stop, {100, 200}, false},
      {"on the right edge", stop, {250, 210}, true},
      {"on the bottom edge", stop, {160, 222}, true},
      {"left of it", stop, {99.5, 210}, true},
      {"inside a rectangle given with a negative size",
       ScreenRect{250, 222, -150, -22},
       {160, 210},
       false},
      {"no Stop button shown", std::nullopt, {160, 210}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeState();
    state->targetedButtons =
        std::vector<TargetButton>{};  // the case before left its button in the store
    startRecording();
    // Set after recording starts but before the press, because the area is read when the press is
    // handled.
    stopArea = c.area;
    press(type::leftMouseDown, 0, c.location);
    EXPECT_EQ(state->targetedButtons->size(), c.recorded ? 1U : 0U);
    // The rectangle last read is published as stopRecordingButtonFrame, nullopt included.
    EXPECT_EQ(*state->stopRecordingButtonFrame, c.area);
  }
}

// A reported {0,0} counts as no position, and the second lambda's pointer replaces it when known.
// An unknown pointer is never on Stop, even when Stop covers the origin, so {0,0} is not used as a
// real point. A nonzero reported position is used even if the pointer is on Stop.
TEST_F(ButtonRecordingTest, APressWithoutAPositionIsJudgedWhereThePointerIsWhenHandled) {
  const ScreenRect stop{100, 200, 150, 22};
  const ScreenRect stopAtTheOrigin{-10, -10, 150, 22};
  struct Case {
    const char* name;
    platform::Point reported;
    std::optional<platform::Point> pointer;
    bool recorded;
    ScreenRect area;
  };
  const Case cases[] = {
      {"no position, pointer on Stop", {0, 0}, platform::Point{160, 210}, false, stop},
      {"no position, pointer elsewhere", {0, 0}, platform::Point{10, 10}, true, stop},
      // Not known to be over the window (Wayland tells only while it is): not on Stop.
      {"no position, pointer unknown too", {0, 0}, std::nullopt, true, stop},
      {"no position, pointer unknown, Stop over the origin",
       {0, 0},
       std::nullopt,
       true,
       stopAtTheOrigin},
      {"a reported position wins over the pointer",
       {10, 10},
       platform::Point{160, 210},
       true,
       stop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeState();
    state->targetedButtons = std::vector<TargetButton>{};
    stopArea = c.area;
    state->startButtonDetection([this] { return stopArea; }, [&c] { return c.pointer; });
    press(type::leftMouseDown, 0, c.reported);
    EXPECT_EQ(state->targetedButtons->size(), c.recorded ? 1U : 0U);
  }
}

// The press at (300,300) is outside the first rectangle but inside the moved {290,290,20,20}; it
// is not recorded, so the area is read when the queued handling runs, not at detection.
TEST_F(ButtonRecordingTest, ThePressIsJudgedOneMainQueueTurnLaterAgainstWhereTheButtonIsThen) {
  makeState();
  startRecording();
  stopArea = ScreenRect{0, 0, 10, 10};

  // The window moves between the detection and the handling of the press.
  interceptor.detectionCompletion(type::leftMouseDown, 0, {300, 300});
  // Nothing is applied before the main queue runs.
  EXPECT_TRUE(state->targetedButtons->empty());
  stopArea = ScreenRect{290, 290, 20, 20};
  scheduler.runUntilIdle();
  EXPECT_TRUE(state->targetedButtons->empty());
  EXPECT_EQ(*state->stopRecordingButtonFrame, stopArea);
}

// With permission and the fix on, the interceptor is running; the logs are cleared so only the
// effects of one press are counted.
TEST_F(ButtonRecordingTest, ARecordedButtonIsOneWriteAndReachesTheRunningDebounce) {
  accessibility.setTrusted(true);
  makeState();
  state->fixDoubleClicksEnabled = true;
  startRecording();
  defaults.clearWriteLog();
  interceptor.clear();

  // A right press with number 1 gives one profile write and one restart whose button list holds
  // only the new entry with time 200.
  press(type::rightMouseDown, 1);
  EXPECT_EQ(writesTo("mouseProfiles"), 1U);
  ASSERT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(interceptor.starts.back().buttons,
            (std::vector<TargetButton>{{type::rightMouseDown, 1, 200}}));
}

TEST_F(ButtonRecordingTest, StoppingClearsTheFlagAndTheStopRectangleThenTheDetection) {
  makeState();
  startRecording();
  stopArea = ScreenRect{1, 2, 3, 4};
  press(type::leftMouseDown, 0, {50, 50});
  ASSERT_TRUE(state->stopRecordingButtonFrame->has_value());

  std::optional<int> stopsWhenFlagCleared;
  // Records the interceptor's detection-stop count at the moment the flag turns false; 0 there
  // means the flag clears before detection stops.
  auto flag = state->isDetecting.subscribe([&](bool value) {
    if (!value) stopsWhenFlagCleared = interceptor.detectionStops;
  });
  state->stopButtonDetectionIfNeeded();
  EXPECT_EQ(stopsWhenFlagCleared, 0);
  EXPECT_EQ(interceptor.detectionStops, 1);
  EXPECT_FALSE(state->stopRecordingButtonFrame->has_value());

  state->stopButtonDetectionIfNeeded();  // nothing runs: nothing more happens
  EXPECT_EQ(interceptor.detectionStops, 1);
}

// One press is queued before the reset and one completion call comes after it; once the model is
// gone, draining the queue finds no work, as runUntilIdle reporting 0 shows.
TEST_F(ButtonRecordingTest, APressQueuedWhenTheModelIsGoneIsDropped) {
  makeState();
  startRecording();
  interceptor.detectionCompletion(type::leftMouseDown, 0, {1, 1});
  auto completion = interceptor.detectionCompletion;
  state.reset();
  scheduler.runUntilIdle();
  completion(type::leftMouseDown, 0, {1, 1});
  EXPECT_EQ(scheduler.runUntilIdle(), 0U);
}

}  // namespace
}  // namespace clikora::testing
