/*
 * Tests the scroll and navigation helpers first as plain functions and then through a running
 * interceptor. Tables check modifier-shortcut matching, trackpad detection, the horizontal speed
 * multiplier, line-delta scaling, the choice of vertical delta, the horizontal replacement event
 * and Safari bundle identifiers. SafariNavigation starts the interceptor with Safari frontmost and
 * checks that side buttons 3 and 4 become posted Command key presses. WheelRouting feeds wheel
 * events through the scroll tap and checks which path each one takes: passed unchanged, swallowed
 * for zoom, replaced by a horizontal copy, or offered to the smooth-scroll engine.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "input/scroll_and_navigation.hpp"
#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shortcut is active only when the event's modifiers equal it once caps lock, secondary fn,
// numeric pad and the 0x8 bit are ignored; an extra Option or Shift turns it off, and an empty
// shortcut never matches.
TEST(ScrollHelpers, ShortcutIsActiveOnlyWithExactlyItsModifiers) {
  struct Case {
    platform::EventFlags flags;
    platform::EventFlags shortcut;
    bool active;
  };
  const Case cases[] = {
      {flag::command, flag::command, true},
      {flag::command | flag::alternate, flag::command, false},
      {flag::command | flag::shift, flag::command, false},
      {flag::command | flag::alphaShift, flag::command, true},
      {flag::command | flag::secondaryFn | flag::numericPad | 0x8, flag::command, true},
      {0, flag::command, false},
      {flag::shift, flag::shift, true},
      {flag::control | flag::shift, flag::control | flag::shift, true},
      {0, 0, false},
      {flag::command, 0, false},
  };
  for (const Case& value : cases) {
    EXPECT_EQ(isShortcutActive(value.flags, value.shortcut), value.active)
        << std::hex << value.flags << " vs " << value.shortcut;
  }
}

// Either a non-zero momentum phase or a non-zero scroll phase marks the event as coming from a
// trackpad; both zero means a mouse wheel.
TEST(ScrollHelpers, TrackpadScrollHasAPhase) {
  struct Case {
    double momentum;
    double scroll;
    bool trackpad;
  };
  for (const Case& value : {Case{0, 0, false}, Case{0, 1, true}, Case{2, 0, true}}) {
    platform::Event event = wheelEvent(1);
    event.setDoubleField(field::scrollWheelMomentumPhase, value.momentum);
    event.setDoubleField(field::scrollWheelScrollPhase, value.scroll);
    EXPECT_EQ(isTrackpadScroll(event), value.trackpad) << value.momentum << "/" << value.scroll;
  }
}

// The multiplier is speed divided by 50, with a floor of 0.01: 100 gives 2.0, and both 0 and -20
// give 0.01.
TEST(ScrollHelpers, HorizontalMultiplierIsRelativeToTheDefaultSpeed) {
  EXPECT_DOUBLE_EQ(horizontalScrollSpeedMultiplier(50), 1.0);
  EXPECT_DOUBLE_EQ(horizontalScrollSpeedMultiplier(100), 2.0);
  EXPECT_DOUBLE_EQ(horizontalScrollSpeedMultiplier(0), 0.01);
  EXPECT_DOUBLE_EQ(horizontalScrollSpeedMultiplier(-20), 0.01);
}

// Halves round away from zero (3×0.5 = 1.5 gives 2, -2×1.25 = -2.5 gives -3). A non-zero delta
// never scales to zero (1×0.3 and 1×0.0 both give 1), zero stays zero, and int64 max times 4
// saturates instead of overflowing.
TEST(ScrollHelpers, ScaledLineDeltaRoundsAwayFromZeroAndKeepsSteps) {
  struct Case {
    std::int64_t delta;
    double multiplier;
    std::int64_t scaled;
  };
  const Case cases[] = {
      {1, 0.3, 1},
      {-1, 0.3, -1},
      {3, 0.5, 2},
      {-3, 0.5, -2},
      {5, 0.5, 3},
      {0, 7.0, 0},
      {2, 1.0, 2},
      {4, 2.0, 8},
      {1, 0.0, 1},
      {-2, 1.25, -3},
      {std::numeric_limits<std::int64_t>::max(), 4.0, std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& value : cases) {
    EXPECT_EQ(scaledLineDelta(value.delta, value.multiplier), value.scaled)
        << value.delta << " x " << value.multiplier;
  }
}

// Point delta wins over fixed, and fixed wins over lines; with only a line delta, -2 lines yields
// -20, so each line counts as 10.
TEST(ScrollHelpers, VerticalDeltaPrefersPointThenFixedThenLines) {
  EXPECT_DOUBLE_EQ(verticalScrollDelta(wheelEvent(-2)), -20.0);
  EXPECT_DOUBLE_EQ(verticalScrollDelta(wheelEvent(1, 0, 0.5)), 0.5);
  EXPECT_DOUBLE_EQ(verticalScrollDelta(wheelEvent(1, 4.0, 0.5)), 4.0);
  EXPECT_DOUBLE_EQ(verticalScrollDelta(wheelEvent(0)), 0.0);
}

TEST(ScrollHelpers, HorizontalReplacementMovesTheVerticalDeltas) {
  sim::SimEventSystem events;
  platform::Event source = wheelEvent(1, 4.0, 1.0, flag::shift | flag::alphaShift);
  source.setLocation({3, 4});
  source.setIntegerField(field::targetUnixProcessID, 77);
  source.setDoubleField(field::scrollWheelPointDeltaAxis2, 9.0);

  auto copy = horizontalScrollEvent(events, source, flag::shift, 2.0);
  ASSERT_TRUE(copy.has_value());
  platform::Event expected = source;
  expected.setFlags(flag::alphaShift);
  expected.setDoubleField(field::scrollWheelPointDeltaAxis1, 0.0);
  expected.setDoubleField(field::scrollWheelFixedPtDeltaAxis1, 0.0);
  expected.setIntegerField(field::scrollWheelDeltaAxis1, 0);
  expected.setDoubleField(field::scrollWheelPointDeltaAxis2, 8.0);
  expected.setDoubleField(field::scrollWheelFixedPtDeltaAxis2, 2.0);
  expected.setIntegerField(field::scrollWheelDeltaAxis2, 2);
  EXPECT_EQ(*copy, expected);

  // Negative deltas keep their sign.
  copy = horizontalScrollEvent(events, wheelEvent(-1, -4.0, -1.0), flag::shift, 1.0);
  ASSERT_TRUE(copy.has_value());
  EXPECT_DOUBLE_EQ(copy->doubleField(field::scrollWheelPointDeltaAxis2), -4.0);
  EXPECT_EQ(copy->integerField(field::scrollWheelDeltaAxis2), -1);
}

// With all axis-1 deltas zero, no copy is made, even though axis 2 has motion. A NaN point delta
// does not compare equal to zero, so it still counts as vertical motion. A failed copy gives an
// empty result.
TEST(ScrollHelpers, NoReplacementWithoutVerticalDeltaOrCopy) {
  sim::SimEventSystem events;
  platform::Event horizontalOnly = wheelEvent(0);
  horizontalOnly.setIntegerField(field::scrollWheelDeltaAxis2, 3);
  EXPECT_FALSE(horizontalScrollEvent(events, horizontalOnly, flag::shift, 1.0));

  // A NaN delta counts as a delta.
  EXPECT_TRUE(horizontalScrollEvent(events, wheelEvent(0, std::nan("")), flag::shift, 1.0));

  events.setEventCopyFails(true);
  EXPECT_FALSE(horizontalScrollEvent(events, wheelEvent(1), flag::shift, 1.0));
}

// Matching is case-sensitive: the name must be exactly "com.apple.Safari" or that name followed by
// a dot and anything after it; a longer word such as TechnologyPreview, a shorter one, or an empty
// string does not match.
TEST(ScrollHelpers, SafariIdentifiers) {
  struct Case {
    const char* identifier;
    bool safari;
  };
  const Case cases[] = {
      {"com.apple.Safari", true},
      {"com.apple.Safari.", true},
      {"com.apple.Safari.WebApp.1234", true},
      {"com.apple.SafariTechnologyPreview", false},
      {"com.apple.safari", false},
      {"com.apple.Safar", false},
      {"org.mozilla.firefox", false},
      {"", false},
  };
  for (const Case& value : cases) {
    EXPECT_EQ(isSafariIdentifier(value.identifier), value.safari) << value.identifier;
  }
}

// Safari is frontmost, navigation is enabled, and there is one 100 ms debounce target for
// otherMouseDown with no button number. Clearing the log afterwards means each test sees only the
// events its own feeds produce.
class SafariNavigation : public InterceptorTest {
 protected:
  SafariNavigation() {
    frontmost.set("com.apple.Safari");
    interceptor->start({.buttons = {button(type::otherMouseDown, std::nullopt, 100)},
                        .safariNavigationEnabled = true});
    events.clearLog();
  }

  // Builds the key event a test expects to see posted, with the Command flag set, for comparison
  // against events.posted().
  static platform::Event key(std::uint16_t code, bool down) {
    platform::Event event(down ? type::keyDown : type::keyUp);
    event.setIntegerField(field::keyboardKeycode, code);
    event.setFlags(flag::command);
    return event;
  }
};

// Both press and release of buttons 3 and 4 are swallowed; each pair posts a Command key down and
// up, keycode 33 for button 3 and 30 for button 4.
TEST_F(SafariNavigation, SideButtonsPostBackAndForward) {
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseDown, 3)).has_value());
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseUp, 3)).has_value());
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseDown, 4)).has_value());
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseUp, 4)).has_value());

  EXPECT_THAT(events.posted(),
              ElementsAre(key(33, true), key(33, false), key(30, true), key(30, false)));
  // Neither press nor release reached the debounce, though side buttons are recorded.
  EXPECT_THAT(activity, IsEmpty());
}

// Button 2 passes even in Safari, and buttons 3, 4 and 5 pass when the frontmost app is Safari
// Technology Preview or when there is no frontmost app; nothing is posted in any of these cases.
TEST_F(SafariNavigation, OtherApplicationsAndButtonsAreUntouched) {
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 2)).has_value());
  frontmost.set("com.apple.SafariTechnologyPreview");
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 5)).has_value());
  advanceMs(500);
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 3)).has_value());
  frontmost.set(std::nullopt);
  advanceMs(500);
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 4)).has_value());
  EXPECT_THAT(events.posted(), IsEmpty());
}

// Swallowing is decided for each event from the app frontmost at that moment, so a release is not
// paired with its press.
TEST_F(SafariNavigation, EachEventTestsTheFrontmostApplicationItself) {
  // Press elsewhere, release in Safari: the release is swallowed.
  frontmost.set("org.mozilla.firefox");
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseDown, 3)).has_value());
  frontmost.set("com.apple.Safari");
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseUp, 3)).has_value());
  // Press in Safari, release elsewhere: the lone release passes.
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseDown, 4)).has_value());
  frontmost.set("org.mozilla.firefox");
  EXPECT_TRUE(events.feed(mouseEvent(type::otherMouseUp, 4)).has_value());
}

// When the key event cannot be created, the side-button press is still swallowed but nothing is
// posted.
TEST_F(SafariNavigation, NothingIsPostedWhenAKeyEventCannotBeMade) {
  events.setEventCreationFails(true);
  EXPECT_FALSE(events.feed(mouseEvent(type::otherMouseDown, 3)).has_value());
  EXPECT_THAT(events.posted(), IsEmpty());
}

// Wheel routing through the scroll tap.
class WheelRouting : public InterceptorTest {
 protected:
  // Returns the event as it leaves the tap chain, or nothing if it was swallowed.
  std::optional<platform::Event> feed(platform::Event event) {
    return events.feed(std::move(event));
  }
};

// Speed 100 gives multiplier 2, so axis 2 gets point 8 and 2 lines, axis 1 drops to zero, and the
// removed Shift leaves flags at 0. In the second part, the trackpad event passes untouched even
// with mouseWheelOnly off.
TEST_F(WheelRouting, HorizontalShortcutReplacesTheWheelEvent) {
  interceptor->start(
      {.buttons = {}, .shiftHorizontalScrollEnabled = true, .shiftHorizontalScrollSpeed = 100});
  auto out = feed(wheelEvent(1, 4.0, 1.0, flag::shift));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->flags(), 0u);
  EXPECT_DOUBLE_EQ(out->doubleField(field::scrollWheelPointDeltaAxis2), 8.0);
  EXPECT_EQ(out->integerField(field::scrollWheelDeltaAxis2), 2);
  EXPECT_EQ(out->integerField(field::scrollWheelDeltaAxis1), 0);

  // Without the shortcut, with another modifier too, or from a trackpad: untouched.
  platform::Event trackpad = wheelEvent(1, 4.0, 1.0, flag::shift);
  trackpad.setDoubleField(field::scrollWheelScrollPhase, 1);
  interceptor->start(
      {.buttons = {}, .mouseWheelOnly = false, .shiftHorizontalScrollEnabled = true});
  for (const platform::Event& event :
       {wheelEvent(1, 4.0), wheelEvent(1, 4.0, 0, flag::shift | flag::command), trackpad}) {
    EXPECT_EQ(feed(event), event);
  }
}

// The engine gets the unscaled copy (point 4.0, not 8.0) with the horizontal speed of 100 rather
// than the smooth speed of 15, and the smoothness value as its transition duration.
TEST_F(WheelRouting, HorizontalWithSmoothScrollingOffersTheUnscaledCopy) {
  interceptor->start({.buttons = {},
                      .shiftHorizontalScrollEnabled = true,
                      .shiftHorizontalScrollSpeed = 100,
                      .smoothScrollEnabled = true,
                      .smoothScrollSpeed = 15,
                      .smoothScrollSmoothness = 0.05});
  engine.takesEvents = true;
  EXPECT_FALSE(feed(wheelEvent(1, 4.0, 1.0, flag::shift)).has_value());
  ASSERT_EQ(engine.offers.size(), 1u);
  EXPECT_DOUBLE_EQ(engine.offers[0].event.doubleField(field::scrollWheelPointDeltaAxis2), 4.0);
  EXPECT_EQ(engine.offers[0].speed, 100);
  EXPECT_EQ(engine.offers[0].durationTransition, 0.05);

  // Declined: the scaled copy replaces the event instead.
  engine.takesEvents = false;
  auto out = feed(wheelEvent(1, 4.0, 1.0, flag::shift));
  ASSERT_TRUE(out.has_value());
  EXPECT_DOUBLE_EQ(out->doubleField(field::scrollWheelPointDeltaAxis2), 8.0);
}

// With no axis-1 delta there is no horizontal copy, so the original event reaches the engine at
// smoothScrollSpeed 15.
TEST_F(WheelRouting, HorizontalWithoutVerticalDeltaGoesOnToSmoothScrolling) {
  interceptor->start({.buttons = {},
                      .shiftHorizontalScrollEnabled = true,
                      .smoothScrollEnabled = true,
                      .smoothScrollSpeed = 15});
  engine.takesEvents = true;
  platform::Event sideways = wheelEvent(0, 0, 0, flag::shift);
  sideways.setDoubleField(field::scrollWheelPointDeltaAxis2, 3.0);
  EXPECT_FALSE(feed(sideways).has_value());
  ASSERT_EQ(engine.offers.size(), 1u);
  EXPECT_EQ(engine.offers[0].event, sideways);
  EXPECT_EQ(engine.offers[0].speed, 15);
}

// Both events are offered; the engine's answer alone decides whether each one is swallowed.
TEST_F(WheelRouting, SmoothScrollingTakesOrDeclinesPlainWheelEvents) {
  interceptor->start({.buttons = {}, .smoothScrollEnabled = true});
  engine.takesEvents = true;
  EXPECT_FALSE(feed(wheelEvent(1)).has_value());
  engine.takesEvents = false;
  EXPECT_TRUE(feed(wheelEvent(1)).has_value());
  EXPECT_EQ(engine.offers.size(), 2u);
}

// Source user data carrying kSyntheticSmoothEventMarker bypasses zoom, horizontal replacement and
// smooth scrolling, even with Command live and Shift on the event.
TEST_F(WheelRouting, OwnSyntheticEventsPassUntouched) {
  interceptor->start({.buttons = {},
                      .cmdScrollZoomEnabled = true,
                      .shiftHorizontalScrollEnabled = true,
                      .smoothScrollEnabled = true});
  engine.takesEvents = true;
  events.setCombinedSessionFlags(flag::command);
  platform::Event synthetic = wheelEvent(1, 5.0, 0, flag::shift);
  synthetic.setSourceUserData(kSyntheticSmoothEventMarker);
  EXPECT_EQ(feed(synthetic), synthetic);
  EXPECT_THAT(engine.offers, IsEmpty());
  EXPECT_THAT(events.posted(), IsEmpty());
}

// In wheel-only mode, a trackpad event (momentum phase 2) stops the engine once and passes without
// being offered.
TEST_F(WheelRouting, TrackpadInWheelOnlyModeStopsSmoothScrollingAndPasses) {
  interceptor->start({.buttons = {}, .mouseWheelOnly = true, .smoothScrollEnabled = true});
  engine.takesEvents = true;
  const int stopsBefore = engine.stops;
  platform::Event trackpad = wheelEvent(1);
  trackpad.setDoubleField(field::scrollWheelMomentumPhase, 2);
  EXPECT_EQ(feed(trackpad), trackpad);
  EXPECT_EQ(engine.stops, stopsBefore + 1);
  EXPECT_THAT(engine.offers, IsEmpty());

  // With every device handled, the engine is offered the event (and decides itself).
  interceptor->start({.buttons = {}, .mouseWheelOnly = false, .smoothScrollEnabled = true});
  EXPECT_FALSE(feed(trackpad).has_value());
  EXPECT_EQ(engine.offers.size(), 1u);
}

// While the live session flags hold Command, every wheel event is swallowed and none is offered. A
// zero delta posts nothing, and a delta of one line posts events. After the flags clear, Command
// on the event itself does not trigger zoom.
TEST_F(WheelRouting, ZoomShortcutSwallowsEveryWheelEvent) {
  interceptor->start({.buttons = {}, .cmdScrollZoomEnabled = true, .smoothScrollEnabled = true});
  engine.takesEvents = true;
  events.setCombinedSessionFlags(flag::command);
  // The live modifier state decides, not the event's own flags.
  EXPECT_FALSE(feed(wheelEvent(0)).has_value());
  EXPECT_THAT(events.posted(), IsEmpty());  // a zero delta starts no gesture
  EXPECT_FALSE(feed(wheelEvent(1)).has_value());
  EXPECT_FALSE(events.posted().empty());
  EXPECT_THAT(engine.offers, IsEmpty());

  // Shortcut up: wheel events scroll normally again.
  events.setCombinedSessionFlags(0);
  EXPECT_FALSE(feed(wheelEvent(1, 0, 0, flag::command)).has_value());
  EXPECT_EQ(engine.offers.size(), 1u);
}

}  // namespace
}  // namespace clikora::testing
