/*
 * Drives the mouse interceptor's debounce through scripted events on virtual time and checks, per
 * event, whether it reaches applications and which activity and console lines it causes. A press
 * closer than a button's debounce time to the last press that passed is held; its release then
 * drops both, while a drag posts the held press first and makes it the new reference. Separate
 * tests cover a press whose copy fails, a wall clock set back, restarting with a new or an equal
 * configuration, and running without an activity handler.
 */
#include <gmock/gmock.h>

#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t kLeft = type::leftMouseDown;
constexpr std::uint32_t kRight = type::rightMouseDown;
constexpr std::uint32_t kOther = type::otherMouseDown;

// One event of a script: when it is fed, and what must come of it.
struct Step {
  std::int64_t atMs;
  std::uint32_t eventType;
  // Button number on the event; the activity lines show 0, 1 and 2 as left, right and middle, and
  // 3 and 4 as side.
  std::int64_t number;
  // Whether feed returned the event, meaning it went on to applications.
  bool reachesApplications;
  std::string activity;  // the one activity event reported, or "" for none
  std::string console;   // the one console line written, or "" for none
};

struct Script {
  std::string name;
  std::vector<TargetButton> buttons;
  std::vector<Step> steps;
};

// Lets gtest print a parameter by its script name.
void PrintTo(const Script& script, std::ostream* out) {
  *out << script.name;
}

const std::string kPrevented60 = "Double click prevented! Button: 0, Delta: 60ms";

// A second held press replaces the first without a report, so one release drops the newer hold
// (gap 60) and the next release passes. When several entries match, the first listed decides: 60
// ms passes the 50 ms entry although a later one asks 300 ms. A number no entry lists passes
// unreported.
std::vector<Script> scripts() {
  // Left button 0 with a 100 ms debounce, shared by most scripts.
  const auto left100 = std::vector{button(kLeft, 0, 100)};
  // Gaps are measured from the last press that passed, and a gap equal to the debounce passes: at
  // 100 ms the gap is 100 and passes, at 199 it is 99 and is held. In the drag script the held
  // press at 60 ms is posted and becomes the reference, so the press at 170 ms has gap 110. A held
  // side-button press swallows drags instead, and a button with no number keeps one reference per
  // number, so the press of 3 at 50 ms is measured from 3 at 10 ms.
  return {
      {"PressesFarApartPass",
       left100,
       {{0, kLeft, 0, true, "protected left gap=- debounce=100", ""},
        {20, type::leftMouseUp, 0, true, "", ""},
        {150, kLeft, 0, true, "protected left gap=150 debounce=100", ""}}},
      {"QuickPressIsHeldAndDroppedWithItsRelease",
       left100,
       {{0, kLeft, 0, true, "protected left gap=- debounce=100", ""},
        {30, type::leftMouseUp, 0, true, "", ""},
        {60, kLeft, 0, false, "", ""},
        {70, type::leftMouseUp, 0, false, "prevented left gap=60 debounce=100", kPrevented60},
        // The dropped press never became the reference.
        {120, kLeft, 0, true, "protected left gap=120 debounce=100", ""}}},
      {"PressExactlyAtTheDebounceTimePasses",
       left100,
       {{0, kLeft, 0, true, "protected left gap=- debounce=100", ""},
        {100, kLeft, 0, true, "protected left gap=100 debounce=100", ""},
        {199, kLeft, 0, false, "", ""}}},
      {"DragPostsTheHoldAndMovesTheReferenceToItsTime",
       left100,
       {{0, kLeft, 0, true, "protected left gap=- debounce=100", ""},
        {60, kLeft, 0, false, "", ""},
        {80, type::leftMouseDragged, 0, true, "protected left gap=60 debounce=100", ""},
        {90, type::leftMouseUp, 0, true, "", ""},
        // 110 ms after the held press (60 ms), 90 ms after the drag: measured from the hold.
        {170, kLeft, 0, true, "protected left gap=110 debounce=100", ""}}},
      {"RightButtonDragPostsTheHold",
       {button(kRight, 1, 100)},
       {{0, kRight, 1, true, "protected right gap=- debounce=100", ""},
        {50, kRight, 1, false, "", ""},
        {55, type::rightMouseDragged, 1, true, "protected right gap=50 debounce=100", ""}}},
      {"MiddleButtonRecordedAsTwoIsPostedLateOnDrag",
       {button(kOther, 2, 100)},
       {{0, kOther, 2, true, "protected middle gap=- debounce=100", ""},
        {40, kOther, 2, false, "", ""},
        {45, type::otherMouseDragged, 2, true, "protected middle gap=40 debounce=100", ""}}},
      {"SideButtonDragIsSwallowedAndThePressStaysHeld",
       {button(kOther, 3, 100)},
       {{0, kOther, 3, true, "protected side gap=- debounce=100", ""},
        {50, kOther, 3, false, "", ""},
        {60, type::otherMouseDragged, 3, false, "", ""},
        {70, type::otherMouseDragged, 3, false, "", ""},
        {80, type::otherMouseUp, 3, false, "prevented side gap=50 debounce=100",
         "Double click prevented! Button: 3, Delta: 50ms"}}},
      {"ButtonWithoutNumberKeepsAReferencePerNumber",
       {button(kOther, std::nullopt, 100)},
       {{0, kOther, 2, true, "protected middle gap=- debounce=100", ""},
        {10, kOther, 3, true, "protected side gap=- debounce=100", ""},
        {20, kOther, 4, true, "protected side gap=- debounce=100", ""},
        {50, kOther, 3, false, "", ""},
        // Its middle-button hold swallows drags: the recorded number is absent, not 2.
        {60, kOther, 2, false, "", ""},
        {65, type::otherMouseDragged, 2, false, "", ""},
        {70, type::otherMouseUp, 2, false, "prevented middle gap=60 debounce=100",
         "Double click prevented! Button: 2, Delta: 60ms"},
        {80, type::otherMouseUp, 3, false, "prevented side gap=40 debounce=100",
         "Double click prevented! Button: 3, Delta: 40ms"}}},
      {"NewerHoldReplacesAnOlderOneSilently",
       left100,
       {{0, kLeft, 0, true, "protected left gap=- debounce=100", ""},
        {30, kLeft, 0, false, "", ""},
        {60, kLeft, 0, false, "", ""},
        {70, type::leftMouseUp, 0, false, "prevented left gap=60 debounce=100", kPrevented60},
        {80, type::leftMouseUp, 0, true, "", ""}}},
      {"FirstMatchingButtonDecides",
       {button(kLeft, 0, 50), button(kLeft, std::nullopt, 300)},
       {{0, kLeft, 0, true, "protected left gap=- debounce=50", ""},
        {60, kLeft, 0, true, "protected left gap=60 debounce=50", ""}}},
      {"PressOfAnUnrecordedNumberPassesUnreported",
       {button(kOther, 3, 100)},
       {{0, kOther, 4, true, "", ""}, {10, kOther, 4, true, "", ""}}},
  };
}

// Runs each script as its own test on the interceptor fixture, named by the script.
class DebounceScript : public InterceptorTest, public ::testing::WithParamInterface<Script> {};

TEST_P(DebounceScript, EachEventHasItsOutcome) {
  const Script& script = GetParam();
  MouseInterceptorConfiguration configuration;
  configuration.buttons = script.buttons;
  ASSERT_TRUE(interceptor->start(configuration));
  // Drops the lines written while starting, so the first step sees only its own.
  console.clear();

  for (const Step& step : script.steps) {
    SCOPED_TRACE("event at " + std::to_string(step.atMs) + " ms");
    // Steps give absolute times; clearing activity and console here makes each step check only
    // what its own event caused.
    advanceToMs(step.atMs);
    activity.clear();
    console.clear();
    // feed returns the event when it goes on to applications and nothing when it is held or
    // dropped.
    const bool reached = events.feed(mouseEvent(step.eventType, step.number)).has_value();
    EXPECT_EQ(reached, step.reachesApplications);
    EXPECT_EQ(activity, step.activity.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{step.activity});
    EXPECT_EQ(console.lines(), step.console.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{step.console});
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DebounceScript, ::testing::ValuesIn(scripts()),
                         [](const auto& testCase) { return testCase.param.name; });

// A held press posted at a drag is the held event itself, with its location {7, 8}; it goes
// through the proxy and is delivered ahead of the drag.
TEST_F(InterceptorTest, HeldPressReachesApplicationsBeforeTheDrag) {
  interceptor->start({.buttons = {button(kLeft, 0, 100)}});
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(60);
  events.feed(mouseEvent(kLeft, 0, {7, 8}));
  advanceMs(10);
  events.clearLog();
  events.feed(mouseEvent(type::leftMouseDragged, 0));

  const auto log = events.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, sim::EventLogEntry::Kind::postedThroughProxy);
  EXPECT_EQ(log[0].event, mouseEvent(kLeft, 0, {7, 8}));
  EXPECT_EQ(log[1].kind, sim::EventLogEntry::Kind::delivered);
  EXPECT_EQ(log[1].event.type(), kLeft);
  EXPECT_EQ(log[2].kind, sim::EventLogEntry::Kind::delivered);
  EXPECT_EQ(log[2].event.type(), type::leftMouseDragged);
}

// When no copy of the press can be made for holding, it is dropped and reported at once rather
// than at its release.
TEST_F(InterceptorTest, PressThatCannotBeCopiedIsDropped) {
  interceptor->start({.buttons = {button(kLeft, 0, 100)}});
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(60);
  events.setEventCopyFails(true);
  activity.clear();
  console.clear();

  EXPECT_FALSE(events.feed(mouseEvent(kLeft, 0)).has_value());
  EXPECT_THAT(activity, ElementsAre("prevented left gap=60 debounce=100"));
  EXPECT_THAT(console.lines(), ElementsAre(kPrevented60));

  // Nothing is held, so its release passes; the reference did not move.
  activity.clear();
  EXPECT_TRUE(events.feed(mouseEvent(type::leftMouseUp, 0)).has_value());
  EXPECT_THAT(activity, IsEmpty());
  // This press comes 100 ms after the first one, which is still the reference, so it passes with
  // gap 100.
  advanceMs(40);
  events.setEventCopyFails(false);
  events.feed(mouseEvent(kLeft, 0));
  EXPECT_THAT(activity, ElementsAre("protected left gap=100 debounce=100"));
}

// The wall clock moves back an hour after 150 ms, yet the reported gap stays 150, so gaps do not
// follow the wall clock.
TEST_F(InterceptorTest, WallClockSetBackDoesNotHoldPresses) {
  interceptor->start({.buttons = {button(kLeft, 0, 100)}});
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(150);
  scheduler.shiftWallClock(-3600);
  activity.clear();

  EXPECT_TRUE(events.feed(mouseEvent(kLeft, 0)).has_value());
  EXPECT_THAT(activity, ElementsAre("protected left gap=150 debounce=100"));
}

// Starting with a different debounce time (120 instead of 100) clears the references and the held
// press.
TEST_F(InterceptorTest, RebuildForgetsHistoryAndHolds) {
  interceptor->start({.buttons = {button(kLeft, 0, 100)}});
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(60);
  events.feed(mouseEvent(kLeft, 0));  // held

  interceptor->start({.buttons = {button(kLeft, 0, 120)}});
  activity.clear();
  // The release finds no hold and passes; the next press has no reference.
  EXPECT_TRUE(events.feed(mouseEvent(type::leftMouseUp, 0)).has_value());
  EXPECT_TRUE(events.feed(mouseEvent(kLeft, 0)).has_value());
  EXPECT_THAT(activity, ElementsAre("protected left gap=- debounce=120"));
}

// Starting again with an equal configuration keeps the held press, so its release is still dropped
// and reported.
TEST_F(InterceptorTest, UnchangedStartKeepsHistoryAndHolds) {
  const MouseInterceptorConfiguration configuration{.buttons = {button(kLeft, 0, 100)}};
  interceptor->start(configuration);
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(60);
  events.feed(mouseEvent(kLeft, 0));  // held

  interceptor->start(configuration);
  activity.clear();
  EXPECT_FALSE(events.feed(mouseEvent(type::leftMouseUp, 0)).has_value());
  EXPECT_THAT(activity, ElementsAre("prevented left gap=60 debounce=100"));
}

// With no activity handler, presses are still held and dropped; only the reports are missing.
TEST_F(InterceptorTest, WithoutAHandlerNothingIsReported) {
  interceptor->setActivityHandler(nullptr);
  interceptor->start({.buttons = {button(kLeft, 0, 100)}});
  events.feed(mouseEvent(kLeft, 0));
  advanceMs(60);
  EXPECT_FALSE(events.feed(mouseEvent(kLeft, 0)).has_value());
  EXPECT_FALSE(events.feed(mouseEvent(type::leftMouseUp, 0)).has_value());
  EXPECT_THAT(activity, IsEmpty());
}

}  // namespace
}  // namespace clikora::testing
