// The event value and the simulated event stream the input tests stand on.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "interceptor_fixture.hpp"

namespace clikora::testing {
namespace {

using platform::Event;
using platform::EventTapLocation;
using platform::EventTapOptions;
using platform::EventTapPlacement;
using platform::TapDecision;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = sim::EventLogEntry::Kind;

// Unset fields read as 0. A double read as an integer truncates toward zero (-2.75 gives -2), NaN
// reads as 0, and 1e30 saturates to int64 max; an integer read as a double converts exactly.
TEST(EventValue, FieldsReadBackAsEitherKind) {
  Event event(type::scrollWheel);
  EXPECT_EQ(event.integerField(field::scrollWheelDeltaAxis1), 0);
  EXPECT_EQ(event.doubleField(field::scrollWheelPointDeltaAxis1), 0.0);

  event.setIntegerField(field::scrollWheelDeltaAxis1, -3);
  event.setDoubleField(field::scrollWheelPointDeltaAxis1, -2.75);
  EXPECT_EQ(event.doubleField(field::scrollWheelDeltaAxis1), -3.0);
  EXPECT_EQ(event.integerField(field::scrollWheelPointDeltaAxis1), -2);

  event.setDoubleField(field::scrollWheelPointDeltaAxis2, std::nan(""));
  EXPECT_EQ(event.integerField(field::scrollWheelPointDeltaAxis2), 0);
  event.setDoubleField(field::scrollWheelPointDeltaAxis2, 1e30);
  EXPECT_EQ(event.integerField(field::scrollWheelPointDeltaAxis2),
            std::numeric_limits<std::int64_t>::max());

  // The order of writes does not matter to equality; a copy is independent.
  Event other(type::scrollWheel);
  other.setDoubleField(field::scrollWheelPointDeltaAxis2, 1e30);
  other.setDoubleField(field::scrollWheelPointDeltaAxis1, -2.75);
  other.setIntegerField(field::scrollWheelDeltaAxis1, -3);
  EXPECT_EQ(event, other);
  other.setSourceUserData(5);
  EXPECT_EQ(other.integerField(field::sourceUserData), 5);
  EXPECT_NE(event, other);
}

// Beyond the fields an event holds in itself, more fields still read back, keep
// their order for equality, and copies stay independent.
TEST(EventValue, ManyFieldsInAnyOrderBehaveLikeFew) {
  struct Case {
    const char* name;
    std::uint32_t count;
  };
  // The counts sit below, at, one past, and far beyond 16 fields.
  const Case cases[] = {{"inline", 8}, {"exactly full", 16}, {"one beyond", 17}, {"many", 140}};
  for (const auto& c : cases) {
    Event forward(type::scrollWheel);
    Event backward(type::scrollWheel);
    for (std::uint32_t number = 0; number < c.count; ++number) {
      // Field numbers are multiples of 3, so each number*3+1 stays unset and must read 0; backward
      // writes the same pairs in reverse order.
      forward.setIntegerField(number * 3, number);
      backward.setIntegerField((c.count - 1 - number) * 3, c.count - 1 - number);
    }
    EXPECT_EQ(forward, backward) << c.name;
    for (std::uint32_t number = 0; number < c.count; ++number) {
      EXPECT_EQ(forward.integerField(number * 3), number) << c.name;
      EXPECT_EQ(forward.integerField(number * 3 + 1), 0) << c.name;
    }
    // Writing fields 0 and 1 on the copy must leave the original's values at 0, whatever the field
    // count.
    Event copy = forward;
    copy.setDoubleField(0, 0.5);
    copy.setIntegerField(1, 7);
    EXPECT_EQ(forward.integerField(0), 0) << c.name;
    EXPECT_EQ(forward.integerField(1), 0) << c.name;
    EXPECT_NE(copy, forward) << c.name;
    // The highest field survives the copy; with 17 fields, field 48 holds 16.
    EXPECT_EQ(copy.integerField(c.count * 3 - 3), c.count - 1) << c.name;
  }
}

// Taps that tag the events they see, to show the order of the chain.
class SimStreamTest : public ::testing::Test {
 protected:
  // Every tap listens for left-mouse-down only and is attached and enabled before it is returned.
  // Its callback appends its name before deciding, so seen records call order even for taps that
  // swallow.
  std::unique_ptr<platform::EventTap> tap(EventTapLocation location, EventTapPlacement placement,
                                          std::string name,
                                          EventTapOptions options = EventTapOptions::active) {
    auto made =
        events.createTap({location, placement, options, platform::maskBit(type::leftMouseDown)},
                         [this, name](platform::TapProxy& proxy, const Event& event) {
                           seen.push_back(name);
                           return decide(name, proxy, event);
                         });
    EXPECT_TRUE(made->attachToRunLoop());
    made->setEnabled(true);
    return made;
  }
  // Passes by default; DecidingStream overrides this to replace, swallow or post.
  virtual TapDecision decide(const std::string& /*name*/, platform::TapProxy& /*proxy*/,
                             const Event& /*event*/) {
    return TapDecision::pass();
  }

  sim::SimEventSystem events;
  std::vector<std::string> seen;
};

// Locations run hid, then session, then annotatedSession. Within hid, head-inserted taps run
// newest first (hid-head-2 before hid-head), ahead of tail-appended ones.
TEST_F(SimStreamTest, TapsRunByLocationThenPlacement) {
  auto a = tap(EventTapLocation::annotatedSession, EventTapPlacement::tailAppend, "annotated");
  auto b = tap(EventTapLocation::hid, EventTapPlacement::tailAppend, "hid-tail");
  auto c = tap(EventTapLocation::hid, EventTapPlacement::headInsert, "hid-head");
  auto d = tap(EventTapLocation::session, EventTapPlacement::headInsert, "session");
  auto e = tap(EventTapLocation::hid, EventTapPlacement::headInsert, "hid-head-2");
  EXPECT_TRUE(events.feed(mouseEvent(type::leftMouseDown, 0)).has_value());
  EXPECT_THAT(seen, ElementsAre("hid-head-2", "hid-head", "hid-tail", "session", "annotated"));

  // Removed, disabled and unattached taps see nothing; masks select the rest.
  seen.clear();
  // Only destroying a tap removes it from taps(), so the disabled and the detached taps still make
  // the count 4; right-mouse-down matches no tap's mask.
  c.reset();
  d->setEnabled(false);
  e->detachFromRunLoop();
  events.feed(mouseEvent(type::leftMouseDown, 0));
  events.feed(mouseEvent(type::rightMouseDown, 1));
  EXPECT_THAT(seen, ElementsAre("hid-tail", "annotated"));
  EXPECT_EQ(events.taps().size(), 4u);
}

class DecidingStream : public SimStreamTest {
 protected:
  // The replacer moves events at x 0 to (5, 5). The poster posts a button-9 press through the
  // proxy and a right-mouse-down at the HID level. The swallower and the listener both ask to
  // swallow.
  TapDecision decide(const std::string& name, platform::TapProxy& proxy,
                     const Event& event) override {
    if (name == "replacer" && event.location().x == 0) {
      Event replacement = event;
      replacement.setLocation({5, 5});
      return TapDecision::replace(replacement);
    }
    if (name == "poster") {
      proxy.post(mouseEvent(type::leftMouseDown, 9));
      events.post(EventTapLocation::hid, mouseEvent(type::rightMouseDown, 1));
    }
    if (name == "swallower" || name == "listener") return TapDecision::swallow();
    return TapDecision::pass();
  }
};

TEST_F(DecidingStream, ReplaceSwallowAndListenOnly) {
  auto replacer = tap(EventTapLocation::hid, EventTapPlacement::tailAppend, "replacer");
  auto listener = tap(EventTapLocation::session, EventTapPlacement::tailAppend, "listener",
                      EventTapOptions::listenOnly);
  auto out = events.feed(mouseEvent(type::leftMouseDown, 0, {0, 0}));
  ASSERT_TRUE(out.has_value());  // a listen-only tap cannot swallow
  // Location (5, 5) shows the replacement from the hid tap, not the fed event, travelled on to the
  // end of the chain.
  EXPECT_EQ(out->location(), (platform::Point{5, 5}));

  // Head insertion at the session location puts the swallower before the listener, and swallowing
  // ends the chain, so the listener is not called.
  auto swallower = tap(EventTapLocation::session, EventTapPlacement::headInsert, "swallower");
  seen.clear();
  EXPECT_FALSE(events.feed(mouseEvent(type::leftMouseDown, 0)).has_value());
  EXPECT_THAT(seen, ElementsAre("replacer", "swallower"));
}

TEST_F(DecidingStream, ProxyPostsGoAheadOfTheEventAndPassOnlyTheTapsBehind) {
  auto before = tap(EventTapLocation::hid, EventTapPlacement::headInsert, "before");
  auto poster = tap(EventTapLocation::hid, EventTapPlacement::tailAppend, "poster");
  auto after = tap(EventTapLocation::annotatedSession, EventTapPlacement::tailAppend, "after");
  events.feed(mouseEvent(type::leftMouseDown, 0));

  // The proxy post reaches "after" (not "before") and the applications first; the
  // event posted at the HID level enters the chain after the fed event is done.
  EXPECT_THAT(seen, ElementsAre("before", "poster", "after", "after"));
  // The log reads: proxy post, delivery of the button-9 press, HID post of right-mouse-down,
  // delivery of the fed event, then delivery of the right-mouse-down, which no tap saw because the
  // masks only take left-mouse-down.
  const auto log = events.log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].kind, Kind::postedThroughProxy);
  EXPECT_EQ(log[1].kind, Kind::delivered);
  EXPECT_EQ(log[1].event.integerField(field::mouseButtonNumber), 9);
  EXPECT_EQ(log[2].kind, Kind::posted);
  EXPECT_EQ(log[2].event.type(), type::rightMouseDown);
  EXPECT_EQ(log[3].kind, Kind::delivered);
  EXPECT_EQ(log[3].event.integerField(field::mouseButtonNumber), 0);
  EXPECT_EQ(log[4].kind, Kind::delivered);
  EXPECT_EQ(log[4].event.type(), type::rightMouseDown);
}

// Posting only queues; deliverPosted delivers the two location posts and returns 2. The process
// post appears in the log but in neither posted() nor delivered(), which makes the log three posts
// and two deliveries.
TEST_F(SimStreamTest, PostedEventsAreLoggedAndDeliveredInOrder) {
  events.post(EventTapLocation::hid, Event(type::keyDown));
  events.postToProcess(42, Event(type::scrollWheel));
  events.post(EventTapLocation::session, Event(type::keyUp));
  EXPECT_EQ(events.delivered().size(), 0u);
  EXPECT_EQ(events.deliverPosted(), 2u);

  const auto log = events.log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].kind, Kind::postedToProcess);
  EXPECT_EQ(log[1].processID, 42);
  EXPECT_EQ(log[2].location, EventTapLocation::session);
  EXPECT_THAT(events.posted(), ElementsAre(Event(type::keyDown), Event(type::keyUp)));
  EXPECT_THAT(events.delivered(), ElementsAre(Event(type::keyDown), Event(type::keyUp)));
}

// Each knob fails only its own operation until it is cleared. A successful copyEvent returns an
// equal event, and a tap created while attaching fails still exists, but its attachToRunLoop
// returns false.
TEST_F(SimStreamTest, KnobsMakeOperationsFail) {
  events.setEventCreationFails(true);
  EXPECT_FALSE(events.createEvent());
  EXPECT_FALSE(events.createKeyboardEvent(33, true));
  events.setEventCreationFails(false);
  auto key = events.createKeyboardEvent(33, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->type(), type::keyUp);
  EXPECT_EQ(key->integerField(field::keyboardKeycode), 33);

  events.setEventCopyFails(true);
  EXPECT_FALSE(events.copyEvent(*key));
  events.setEventCopyFails(false);
  EXPECT_EQ(events.copyEvent(*key), key);

  events.setTapCreationFails(true);
  EXPECT_EQ(events.createTap({}, [](auto&, auto&) { return TapDecision::pass(); }), nullptr);
  events.setTapCreationFails(false);
  events.setRunLoopAttachFails(true);
  auto made = events.createTap({}, [](auto&, auto&) { return TapDecision::pass(); });
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->attachToRunLoop());
}

// disableTap turns the tap off and calls its callback with an event of the disable type, without
// writing to the log.
TEST_F(SimStreamTest, DisablingATapTellsItsCallback) {
  std::vector<std::uint32_t> notices;
  auto made = events.createTap({}, [&](platform::TapProxy&, const Event& event) {
    notices.push_back(event.type());
    return TapDecision::pass();
  });
  made->attachToRunLoop();
  made->setEnabled(true);
  events.disableTap(0, type::tapDisabledByUserInput);
  EXPECT_FALSE(made->isEnabled());
  EXPECT_THAT(notices, ElementsAre(type::tapDisabledByUserInput));
  EXPECT_THAT(events.log(), IsEmpty());
}

}  // namespace
}  // namespace clikora::testing
