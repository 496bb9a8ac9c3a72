/*
 * Tests how MouseInterceptor turns a configuration into event taps: which event masks are
 * installed and where, which configuration changes rebuild the taps and which are applied in
 * place, and how failures, stops and tap-disabled notices are handled. Each test drives the
 * InterceptorTest fixture's simulated event system and then checks what was installed against the
 * captured console lines, the recording reporter and the fake smooth-scroll engine's prepare and
 * stop counters. The parameterized suites give each case a readable name through PrintTo and a
 * name generator.
 */
#include <gmock/gmock.h>

#include <initializer_list>

#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using platform::EventMask;
using platform::EventTapLocation;
using platform::EventTapOptions;
using platform::EventTapPlacement;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ORs the bit of each listed type into one mask; an empty list gives 0, which the cases below read
// as "this tap must not exist".
EventMask maskOf(std::initializer_list<std::uint32_t> types) {
  EventMask mask = 0;
  for (auto eventType : types) mask |= platform::maskBit(eventType);
  return mask;
}

// The expected outcome for one configuration; a zero mask means the matching tap is absent from
// the installed list.
struct MaskCase {
  std::string name;
  MouseInterceptorConfiguration configuration;
  EventMask clickMask;   // 0: no click tap
  EventMask scrollMask;  // 0: no scroll tap
};

// Lets googletest print only the case name in failure messages instead of dumping the whole
// configuration.
void PrintTo(const MaskCase& value, std::ostream* out) {
  *out << value.name;
}

// The expected masks show that a disabled feature adds nothing; zoom alone adds a second scroll
// type to the scroll mask, and in "Everything" the click mask holds the right button's types plus
// the two Safari types.
std::vector<MaskCase> maskCases() {
  return {
      {"LeftButton", {.buttons = {button(1, 0, 100)}}, maskOf({1, 2, 6}), 0},
      {"RightButton", {.buttons = {button(3, 1, 100)}}, maskOf({3, 4, 7}), 0},
      {"OtherButton", {.buttons = {button(25, std::nullopt, 100)}}, maskOf({25, 26, 27}), 0},
      {"TwoButtons",
       {.buttons = {button(1, 0, 100), button(25, 4, 100)}},
       maskOf({1, 2, 6, 25, 26, 27}),
       0},
      {"SafariAlone", {.buttons = {}, .safariNavigationEnabled = true}, maskOf({25, 26}), 0},
      {"ZoomAlone", {.buttons = {}, .cmdScrollZoomEnabled = true}, 0, maskOf({22, 12})},
      {"HorizontalAlone", {.buttons = {}, .shiftHorizontalScrollEnabled = true}, 0, maskOf({22})},
      {"SmoothAlone", {.buttons = {}, .smoothScrollEnabled = true}, 0, maskOf({22})},
      {"Everything",
       {.buttons = {button(3, 1, 100)},
        .cmdScrollZoomEnabled = true,
        .shiftHorizontalScrollEnabled = true,
        .safariNavigationEnabled = true,
        .smoothScrollEnabled = true},
       maskOf({3, 4, 7, 25, 26}),
       maskOf({22, 12})},
      // A stored press type beyond the mask's 64 bits selects nothing.
      {"UnselectableType", {.buttons = {button(70, 0, 100)}}, 0, 0},
  };
}

// Combines the interceptor fixture with a MaskCase parameter, so each configuration runs as its
// own test.
class TapMasks : public InterceptorTest, public ::testing::WithParamInterface<MaskCase> {};

// Builds the expected tap list in the order click tap then scroll tap; the comparison below is by
// index, so installing them in the other order would fail.
TEST_P(TapMasks, InstallsTheTapsTheFeaturesNeed) {
  const MaskCase& expected = GetParam();
  const bool installed = interceptor->start(expected.configuration);

  std::vector<sim::SimEventSystem::TapInfo> wanted;
  if (expected.clickMask != 0) {
    // The click tap is expected at the HID location, inserted at the head, as an active tap.
    wanted.push_back({{EventTapLocation::hid, EventTapPlacement::headInsert,
                       EventTapOptions::active, expected.clickMask},
                      true,
                      true});
  }
  if (expected.scrollMask != 0) {
    // The scroll tap is expected at the annotated session location, appended at the tail, also
    // active.
    wanted.push_back({{EventTapLocation::annotatedSession, EventTapPlacement::tailAppend,
                       EventTapOptions::active, expected.scrollMask},
                      true,
                      true});
  }
  // Each installed tap must match its spec and be both attached to the loop and enabled.
  const auto taps = events.taps();
  ASSERT_EQ(taps.size(), wanted.size());
  for (std::size_t index = 0; index < taps.size(); ++index) {
    EXPECT_EQ(taps[index].spec, wanted[index].spec);
    EXPECT_TRUE(taps[index].attached);
    EXPECT_TRUE(taps[index].enabled);
  }
  // start returns true and the interceptor runs only when at least one tap is wanted;
  // "UnselectableType" therefore expects false.
  EXPECT_EQ(installed, !wanted.empty());
  EXPECT_EQ(interceptor->isRunning(), !wanted.empty());
  if (wanted.empty()) {
    EXPECT_THAT(console.lines(), IsEmpty());
  } else {
    // The start line counts configured buttons, not taps, so "SafariAlone" expects "for 0 buttons"
    // even though a click tap exists.
    EXPECT_THAT(console.lines(),
                ElementsAre("Event tap started for " +
                            std::to_string(expected.configuration.buttons.size()) + " buttons"));
  }
}

// The generator turns each case name into the test name, so names must be unique and made of
// identifier characters only.
INSTANTIATE_TEST_SUITE_P(Configurations, TapMasks, ::testing::ValuesIn(maskCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// change edits the base configuration in place; rebuilds says whether starting again with the
// edited configuration must create new taps.
struct RebuildCase {
  std::string name;
  void (*change)(MouseInterceptorConfiguration&);
  bool rebuilds;
};

void PrintTo(const RebuildCase& value, std::ostream* out) {
  *out << value.name;
}

using Config_ = MouseInterceptorConfiguration;
// Changes to buttons (values, count or order), feature switches or shortcut flags rebuild;
// sensitivity, speeds, smoothness and mouseWheelOnly do not, and an unchanged configuration
// creates nothing.
const std::vector<RebuildCase> kRebuildCases = {
    {"DebounceTime", [](Config_& c) { c.buttons[0].debounceTimeMs = 150; }, true},
    {"ButtonNumber", [](Config_& c) { c.buttons[0].buttonNumber = std::nullopt; }, true},
    {"AnotherButton", [](Config_& c) { c.buttons.push_back(button(3, 1, 100)); }, true},
    {"ButtonOrder", [](Config_& c) { c.buttons.insert(c.buttons.begin(), button(3, 1, 100)); },
     true},
    {"ZoomSwitch", [](Config_& c) { c.cmdScrollZoomEnabled = false; }, true},
    {"ZoomShortcut", [](Config_& c) { c.cmdScrollZoomShortcutFlags = flag::alternate; }, true},
    {"HorizontalSwitch", [](Config_& c) { c.shiftHorizontalScrollEnabled = true; }, true},
    {"HorizontalShortcut", [](Config_& c) { c.horizontalScrollShortcutFlags = flag::control; },
     true},
    {"SafariSwitch", [](Config_& c) { c.safariNavigationEnabled = true; }, true},
    {"SmoothSwitch", [](Config_& c) { c.smoothScrollEnabled = true; }, true},
    {"ZoomSensitivity", [](Config_& c) { c.cmdScrollZoomSensitivity = 0.05; }, false},
    {"MouseWheelOnly", [](Config_& c) { c.mouseWheelOnly = false; }, false},
    {"HorizontalSpeed", [](Config_& c) { c.shiftHorizontalScrollSpeed = 70; }, false},
    {"SmoothSpeed", [](Config_& c) { c.smoothScrollSpeed = 15; }, false},
    {"Smoothness", [](Config_& c) { c.smoothScrollSmoothness = 0.05; }, false},
    {"Nothing", [](Config_&) {}, false},
};

class TapRebuild : public InterceptorTest, public ::testing::WithParamInterface<RebuildCase> {};

// Starts once with a click button and zoom, notes how many taps were created so far, clears the
// console, then starts again with the edited configuration.
TEST_P(TapRebuild, OnlyTapDecidingChangesRebuild) {
  MouseInterceptorConfiguration configuration{.buttons = {button(1, 0, 100)},
                                              .cmdScrollZoomEnabled = true};
  ASSERT_TRUE(interceptor->start(configuration));
  const auto tapsBefore = events.tapsCreated();
  console.clear();

  GetParam().change(configuration);
  EXPECT_TRUE(interceptor->start(configuration));

  // Even without a rebuild the new values must be stored, so configuration() equals the edited
  // configuration in both branches.
  EXPECT_EQ(interceptor->configuration(), configuration);
  if (GetParam().rebuilds) {
    EXPECT_GT(events.tapsCreated(), tapsBefore);
    ASSERT_FALSE(console.lines().empty());
    // A rebuild logs the stop first and the start line last; further stop lines may sit between
    // them, one per removed tap.
    EXPECT_EQ(console.lines().front(), "Event tap stopped");
    EXPECT_EQ(console.lines().back(),
              "Event tap started for " + std::to_string(configuration.buttons.size()) + " buttons");
  } else {
    EXPECT_EQ(events.tapsCreated(), tapsBefore);
    EXPECT_THAT(console.lines(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, TapRebuild, ::testing::ValuesIn(kRebuildCases),
                         [](const auto& testCase) { return testCase.param.name; });

// Smooth scrolling adds a scroll tap, so two taps are torn down (two stop lines) and only the
// click tap comes back with one start line.
TEST_F(InterceptorTest, RebuildWritesOneStopLinePerTap) {
  interceptor->start({.buttons = {button(1, 0, 100)}, .smoothScrollEnabled = true});
  console.clear();
  interceptor->start({.buttons = {button(1, 0, 100)}});
  EXPECT_THAT(console.lines(), ElementsAre("Event tap stopped", "Event tap stopped",
                                           "Event tap started for 1 buttons"));
}

// The engine is prepared when smooth scrolling is switched on, a speed change alone neither
// prepares nor stops it, and switching smooth scrolling off stops it once.
TEST_F(InterceptorTest, SmoothScrollEngineFollowsRebuilds) {
  interceptor->start({.buttons = {}, .smoothScrollEnabled = true});
  EXPECT_EQ(engine.prepares, 1);
  EXPECT_EQ(engine.stops, 0);
  interceptor->start(
      {.buttons = {}, .smoothScrollEnabled = true, .smoothScrollSpeed = 70});  // in place
  EXPECT_EQ(engine.prepares, 1);
  interceptor->start({.buttons = {}, .cmdScrollZoomEnabled = true});
  EXPECT_EQ(engine.stops, 1);
}

// An empty configuration leaves nothing to tap: start returns false, the old tap is removed and
// logged, and the interceptor stops running.
TEST_F(InterceptorTest, StartWithNothingToTapRemovesTheTaps) {
  interceptor->start({.buttons = {button(1, 0, 100)}});
  console.clear();
  EXPECT_FALSE(interceptor->start({}));
  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_THAT(console.lines(), ElementsAre("Event tap stopped"));
  EXPECT_FALSE(interceptor->isRunning());
}

// The click tap is built first; when it fails, the scroll tap is never attempted, hence zero taps
// created. The report's value repeats the console line and its properties name the failing
// location.
TEST_F(InterceptorTest, FailedClickTapLeavesNothingAndIsRetried) {
  events.setTapCreationFails(EventTapLocation::hid, true);
  const MouseInterceptorConfiguration configuration{.buttons = {button(1, 0, 100)},
                                                    .smoothScrollEnabled = true};
  EXPECT_FALSE(interceptor->start(configuration));
  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_EQ(events.tapsCreated(), 0u);  // the scroll tap was not attempted
  EXPECT_THAT(console.lines(),
              ElementsAre("Failed to create event tap. Make sure Accessibility permissions are "
                          "granted."));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].type, "EventTapError");
  EXPECT_EQ(reporter.reports[0].value, console.lines()[0]);
  EXPECT_EQ(reporter.reports[0].properties,
            (ExceptionReporter::Properties{{"context", "event_tap"}, {"tap_location", "hid"}}));

  // Once creation works again, the same configuration builds both taps, so a failure leaves no
  // state that blocks a retry.
  events.setTapCreationFails(EventTapLocation::hid, false);
  EXPECT_TRUE(interceptor->start(configuration));
  EXPECT_EQ(events.taps().size(), 2u);
}

// Here the click tap exists before the scroll tap fails, so it is removed again, which adds a stop
// line after the failure line.
TEST_F(InterceptorTest, FailedScrollTapRemovesTheClickTap) {
  events.setTapCreationFails(EventTapLocation::annotatedSession, true);
  EXPECT_FALSE(interceptor->start({.buttons = {button(1, 0, 100)}, .smoothScrollEnabled = true}));
  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_FALSE(interceptor->isRunning());
  EXPECT_THAT(console.lines(),
              ElementsAre("Failed to create event tap. Make sure Accessibility permissions are "
                          "granted.",
                          "Event tap stopped"));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].properties.at("tap_location"), "annotated_session");
}

// When attaching to the run loop fails, start returns false with no console line and no report,
// unlike a creation failure.
TEST_F(InterceptorTest, TapThatCannotReachTheLoopFailsQuietly) {
  events.setRunLoopAttachFails(true);
  EXPECT_FALSE(interceptor->start({.buttons = {button(1, 0, 100)}}));
  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_THAT(console.lines(), IsEmpty());
  EXPECT_THAT(reporter.reports, IsEmpty());
}

// Starts with every setting changed from its default, so the expected value below shows which
// settings stop keeps and which it resets.
TEST_F(InterceptorTest, StopResetsSwitchesAndRemovesTaps) {
  interceptor->start({.buttons = {button(1, 0, 100)},
                      .cmdScrollZoomEnabled = true,
                      .cmdScrollZoomSensitivity = 0.05,
                      .cmdScrollZoomShortcutFlags = flag::control,
                      .mouseWheelOnly = false,
                      .shiftHorizontalScrollEnabled = true,
                      .shiftHorizontalScrollSpeed = 70,
                      .horizontalScrollShortcutFlags = flag::alternate,
                      .safariNavigationEnabled = true,
                      .smoothScrollEnabled = true,
                      .smoothScrollSpeed = 15,
                      .smoothScrollSmoothness = 0.05});
  console.clear();
  const int stopsBefore = engine.stops;
  // stop must stop the engine exactly once and log one stop line per installed tap.
  interceptor->stop();

  EXPECT_THAT(events.taps(), IsEmpty());
  EXPECT_THAT(console.lines(), ElementsAre("Event tap stopped", "Event tap stopped"));
  EXPECT_EQ(engine.stops, stopsBefore + 1);
  // Stop turns off every feature switch, sets the horizontal speed back to 50 and the horizontal
  // shortcut to shift, but keeps the buttons, the zoom shortcut and sensitivity, mouseWheelOnly
  // and the smooth-scroll speed and smoothness.
  const MouseInterceptorConfiguration expected{.buttons = {button(1, 0, 100)},
                                               .cmdScrollZoomEnabled = false,
                                               .cmdScrollZoomSensitivity = 0.05,
                                               .cmdScrollZoomShortcutFlags = flag::control,
                                               .mouseWheelOnly = false,
                                               .shiftHorizontalScrollEnabled = false,
                                               .shiftHorizontalScrollSpeed = 50,
                                               .horizontalScrollShortcutFlags = flag::shift,
                                               .safariNavigationEnabled = false,
                                               .smoothScrollEnabled = false,
                                               .smoothScrollSpeed = 15,
                                               .smoothScrollSmoothness = 0.05};
  EXPECT_EQ(interceptor->configuration(), expected);
}

// Stopping an interceptor that never started still stops the engine, but with no taps there is no
// stop line.
TEST_F(InterceptorTest, StopWhileStoppedWritesNothing) {
  interceptor->stop();
  EXPECT_EQ(engine.stops, 1);
  EXPECT_THAT(console.lines(), IsEmpty());
  // The next start builds afresh.
  EXPECT_TRUE(interceptor->start({.buttons = {}, .safariNavigationEnabled = true}));
}

// Runs once for each disable notice; a notice about tap 0 must turn every tap back on and stop the
// engine once.
TEST_F(InterceptorTest, TapDisabledNoticesReEnableTheTaps) {
  for (std::uint32_t notice : {type::tapDisabledByTimeout, type::tapDisabledByUserInput}) {
    SCOPED_TRACE(notice);
    interceptor->start({.buttons = {button(1, 0, 100)}, .smoothScrollEnabled = true});
    const int stopsBefore = engine.stops;
    events.disableTap(0, notice);
    for (const auto& tap : events.taps()) EXPECT_TRUE(tap.enabled);
    EXPECT_EQ(engine.stops, stopsBefore + 1);
    // Disabling both: each notice turns every tap back on.
    events.disableAllTaps(notice);
    for (const auto& tap : events.taps()) EXPECT_TRUE(tap.enabled);
  }
}

// A press, a second press 60 ms later that is held, then a disable notice: the release must still
// be suppressed, with feed returning no event, so the notice did not clear the held state.
TEST_F(InterceptorTest, TapDisabledNoticeLeavesHoldsAlone) {
  interceptor->start({.buttons = {button(1, 0, 100)}});
  events.feed(mouseEvent(1, 0));
  advanceMs(60);
  events.feed(mouseEvent(1, 0));  // held
  events.disableTap(0, type::tapDisabledByTimeout);
  activity.clear();
  EXPECT_FALSE(events.feed(mouseEvent(2, 0)).has_value());
  EXPECT_THAT(activity, ElementsAre("prevented left gap=60 debounce=100"));
}

// The interceptor says once, when it is made, what the event system runs without;
// a complete system gets no line.
TEST(InterceptorSupport, LogsOnceWhatRunsDegraded) {
  // Pairs one support set with the single degraded-mode line it must produce.
  struct Case {
    platform::EventSupport support;
    // An empty line means the complete system must log no "Input runs" line at all.
    std::string line;  // empty: none
  };
  platform::EventSupport untargeted;
  untargeted.processTargets = false;
  // All six support flags are off here, so the expected line lists every missing capability, in
  // the order the interceptor writes them.
  platform::EventSupport linuxLike{false, false, false, false, false, false};
  const Case cases[] = {
      {platform::EventSupport{}, ""},
      {untargeted,
       "Input runs without process targets (smooth scrolling reaches the whole "
       "session)"},
      {linuxLike,
       "Input runs without process targets (smooth scrolling reaches the whole session), "
       "gestures (zoom is sent as Control and the wheel), modifier state (modifier shortcuts "
       "are off), keyboard events, flags of posted events, pointer location"},
  };
  // Each case builds its own scheduler, event system, engine, reporter and interceptor, so every
  // LogCapture sees only the lines of that case.
  for (const Case& value : cases) {
    LogCapture console;
    sim::VirtualScheduler scheduler;
    sim::SimEventSystem events{&scheduler};
    events.setSupport(value.support);
    sim::SimFrontmostApplication frontmost;
    FakeSmoothScrollEngine engine;
    RecordingReporter reporter;
    MouseInterceptor interceptor(MouseInterceptorServices{
        events, frontmost, scheduler, *scheduler.mainQueue(),
        [&](std::string label) { return scheduler.makeSerialQueue(std::move(label)); }, engine,
        reporter});
    interceptor.start({.buttons = {button(1, 0, 100)}});
    interceptor.stop();
    std::vector<std::string> degraded;
    // Only lines starting with "Input runs" are kept, which drops the tap start and stop lines.
    for (const auto& line : console.lines()) {
      if (line.starts_with("Input runs")) degraded.push_back(line);
    }
    if (value.line.empty()) {
      EXPECT_THAT(degraded, IsEmpty());
    } else {
      EXPECT_THAT(degraded, ElementsAre(value.line));
    }
  }
}

// The zoom serial queue must be created under exactly this label.
TEST_F(InterceptorTest, ZoomQueueHasItsLabel) {
  EXPECT_EQ(zoomQueueLabel, "com.orvane.Presswick.cmdScrollZoom");
}

}  // namespace
}  // namespace clikora::testing
