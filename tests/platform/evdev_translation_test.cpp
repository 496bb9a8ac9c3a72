/*
 * Checks the evdev layer both ways. translateFrame and frameTypes turn one kernel frame of raw key
 * and relative entries into the program's mouse events, and encodePointerEvent turns such events
 * back into raw entries, carrying wheel fractions between calls in a WheelRemainders. frameTypes
 * updates the held-button set in place, while translateFrame takes the set from before the frame
 * by value, and both must agree on the event types. In each FramePart, entries is a bit mask over
 * the frame: bit i set means raw entry i went into that part.
 */
#include "platform/linux/evdev_translation.hpp"

#include <gmock/gmock.h>
#include <linux/input-event-codes.h>

#include <numeric>
#include <string>
#include <vector>

#include "input/scroll_and_navigation.hpp"

namespace clikora::platform::evdev {
namespace {

namespace type = event_type;
namespace field = event_field;
using ::testing::ElementsAre;

// Values follow the kernel's key convention: 1 is a press, 0 a release and 2 an autorepeat.
RawEvent key(std::uint16_t code, std::int32_t value) {
  return {EV_KEY, code, value};
}
RawEvent rel(std::uint16_t code, std::int32_t value) {
  return {EV_REL, code, value};
}

// What one translated event says, in a form a table can hold.
struct Expected {
  // One row holds a part's type, its button number and its entries mask; the defaulted == lets
  // whole vectors be compared.
  std::uint32_t type;
  std::int64_t button = 0;
  std::uint64_t entries = 0;
  bool operator==(const Expected&) const = default;
};

// Reads mouseButtonNumber from every part, so rows expect 0 there for moves and scrolls.
std::vector<Expected> summary(const std::vector<FramePart>& parts) {
  std::vector<Expected> result;
  for (const FramePart& part : parts) {
    result.push_back(
        {part.event.type(), part.event.integerField(field::mouseButtonNumber), part.entries});
  }
  return result;
}

// heldBefore and heldAfter are button bit sets where bit n is button number n: left is 0b1, right
// 0b10, middle 0b100, and back and forward together 0b11000.
struct FrameCase {
  std::string name;
  std::vector<RawEvent> frame;
  ButtonSet heldBefore;
  std::vector<Expected> events;
  ButtonSet heldAfter;
};

TEST(EvdevTranslation, FramesBecomeEventsInOrder) {
  // In "press then motion" the press comes first and the drag second, although the raw order is
  // the reverse, as the entries masks 0b10 and 0b01 show. With buttons 2 and 3 held, the drag
  // names button 2, the lowest. REL_WHEEL and its hi-res twin make one scroll event that takes
  // both entries. Scan codes, autorepeat, BTN_TOUCH and REL_DIAL make no part and leave the held
  // set as it was.
  const FrameCase cases[] = {
      {"left press", {key(BTN_LEFT, 1)}, 0, {{type::leftMouseDown, 0, 0b1}}, 0b1},
      {"right release", {key(BTN_RIGHT, 0)}, 0b10, {{type::rightMouseUp, 1, 0b1}}, 0},
      {"middle press", {key(BTN_MIDDLE, 1)}, 0, {{type::otherMouseDown, 2, 0b1}}, 0b100},
      {"back and forward",
       {key(BTN_SIDE, 1), key(BTN_EXTRA, 1)},
       0,
       {{type::otherMouseDown, 3, 0b01}, {type::otherMouseDown, 4, 0b10}},
       0b11000},
      {"move", {rel(REL_X, 3), rel(REL_Y, -2)}, 0, {{type::mouseMoved, 0, 0b11}}, 0},
      {"drag while left held", {rel(REL_X, 3)}, 0b1, {{type::leftMouseDragged, 0, 0b1}}, 0b1},
      {"press then motion in one frame is a drag",
       {rel(REL_X, 1), key(BTN_RIGHT, 1)},
       0,
       {{type::rightMouseDown, 1, 0b10}, {type::rightMouseDragged, 1, 0b01}},
       0b10},
      {"release then motion is a move",
       {key(BTN_LEFT, 0), rel(REL_Y, 4)},
       0b1,
       {{type::leftMouseUp, 0, 0b01}, {type::mouseMoved, 0, 0b10}},
       0},
      {"drag of the lowest held button",
       {rel(REL_Y, 1)},
       0b1100,
       {{type::otherMouseDragged, 2, 0b1}},
       0b1100},
      {"wheel with hi-res is one event",
       {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)},
       0,
       {{type::scrollWheel, 0, 0b11}},
       0},
      {"scan codes, autorepeat and unknown codes belong to nothing",
       {{EV_MSC, MSC_SCAN, 0x90001}, key(BTN_LEFT, 2), key(BTN_TOUCH, 1), rel(REL_DIAL, 1)},
       0,
       {},
       0},
  };
  for (const FrameCase& value : cases) {
    ButtonSet held = value.heldBefore;
    // Runs on a copy of heldBefore, because translateFrame below must still receive the set from
    // before the frame.
    const EventMask types = frameTypes(value.frame, held);
    EXPECT_EQ(held, value.heldAfter) << value.name;
    // The frame's own presses and releases are applied during translation; the shift flag passed
    // here must come back on every part.
    const auto parts = translateFrame(value.frame, value.heldBefore, event_flag::shift);
    EXPECT_EQ(summary(parts), value.events) << value.name;
    EventMask expectedTypes = 0;
    // The expected mask is the OR of maskBit over the expected types, so a case with no parts
    // expects 0.
    for (const Expected& event : value.events) expectedTypes |= maskBit(event.type);
    EXPECT_EQ(types, expectedTypes) << value.name;
    for (const FramePart& part : parts) EXPECT_EQ(part.event.flags(), event_flag::shift);
  }
}

TEST(EvdevTranslation, MotionCarriesItsDeltas) {
  // REL_X entries add up, 3 + 1 = 4, and all motion in a frame becomes a single part.
  const std::vector<RawEvent> frame = {rel(REL_X, 3), rel(REL_Y, -2), rel(REL_X, 1)};
  const auto parts = translateFrame(frame, 0, 0);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].event.integerField(field::mouseEventDeltaX), 4);
  EXPECT_EQ(parts[0].event.integerField(field::mouseEventDeltaY), -2);
}

struct WheelCase {
  std::string name;
  std::vector<RawEvent> frame;
  std::int64_t lines1, lines2;
  double points1, points2;
};

TEST(EvdevTranslation, WheelDeltasComeFromTheHiResValues) {
  // One notch is 120 hi-res units and 10 points, so 40 units give 10/3 points and 0 whole lines.
  // Without a hi-res entry the plain count is used: 2 notches give 20 points. The kernel's
  // horizontal sign is flipped, so HWHEEL +1 becomes -1 line and -10 points.
  const WheelCase cases[] = {
      {"one notch up", {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)}, 1, 0, 10, 0},
      {"one notch down", {rel(REL_WHEEL, -1), rel(REL_WHEEL_HI_RES, -120)}, -1, 0, -10, 0},
      {"a third of a notch", {rel(REL_WHEEL_HI_RES, 40)}, 0, 0, 10.0 / 3, 0},
      {"plain wheel without hi-res", {rel(REL_WHEEL, 2)}, 2, 0, 20, 0},
      // Rightward is negative for the program.
      {"tilt right", {rel(REL_HWHEEL, 1), rel(REL_HWHEEL_HI_RES, 120)}, 0, -1, 0, -10},
      {"tilt left, plain", {rel(REL_HWHEEL, -1)}, 0, 1, 0, 10},
  };
  for (const WheelCase& value : cases) {
    const auto parts = translateFrame(value.frame, 0, 0);
    ASSERT_EQ(parts.size(), 1u) << value.name;
    const Event& event = parts[0].event;
    EXPECT_EQ(event.integerField(field::scrollWheelDeltaAxis1), value.lines1) << value.name;
    EXPECT_EQ(event.integerField(field::scrollWheelDeltaAxis2), value.lines2) << value.name;
    EXPECT_DOUBLE_EQ(event.doubleField(field::scrollWheelPointDeltaAxis1), value.points1)
        << value.name;
    EXPECT_DOUBLE_EQ(event.doubleField(field::scrollWheelPointDeltaAxis2), value.points2)
        << value.name;
  }
}

TEST(EvdevTranslation, AFrameTooLongToSplitIsLeftWhole) {
  // One entry over kMaxFrameEvents makes translateFrame return no parts at all, not a translated
  // prefix.
  std::vector<RawEvent> frame(kMaxFrameEvents + 1, rel(REL_X, 1));
  EXPECT_TRUE(translateFrame(frame, 0, 0).empty());
}

// encodePointerEvent appends to out, so each call starts from an empty vector, while remainders
// carries over from call to call.
std::vector<RawEvent> encode(const Event& event, WheelRemainders& remainders) {
  std::vector<RawEvent> out;
  encodePointerEvent(event, remainders, out);
  return out;
}

TEST(EvdevEncoding, EventsBecomeTheirEvdevEntries) {
  struct Case {
    std::string name;
    Event event;
    std::vector<RawEvent> out;
  };
  // Every field is set as a double, even integer-like ones such as the button number; a second
  // field number of 0 means no second field.
  auto withField = [](std::uint32_t eventType, std::uint32_t number, double value,
                      std::uint32_t number2 = 0, double value2 = 0) {
    Event event(eventType);
    event.setDoubleField(number, value);
    if (number2 != 0) event.setDoubleField(number2, value2);
    return event;
  };
  // Hi-res entries come before plain wheel entries. 10 points give 120 units and one notch; -2
  // lines with no points give -240 units and -2 notches. Horizontal -5 points, rightward for the
  // program, give +60 kernel units and no whole notch yet. Button 9 and key events give nothing.
  const Case cases[] = {
      {"left press", Event(type::leftMouseDown), {key(BTN_LEFT, 1)}},
      {"right release", Event(type::rightMouseUp), {key(BTN_RIGHT, 0)}},
      {"forward press",
       withField(type::otherMouseDown, field::mouseButtonNumber, 4),
       {key(BTN_EXTRA, 1)}},
      {"button out of range", withField(type::otherMouseDown, field::mouseButtonNumber, 9), {}},
      {"drag",
       withField(type::leftMouseDragged, field::mouseEventDeltaX, 2, field::mouseEventDeltaY, -1),
       {rel(REL_X, 2), rel(REL_Y, -1)}},
      {"one notch in points",
       withField(type::scrollWheel, field::scrollWheelPointDeltaAxis1, 10),
       {rel(REL_WHEEL_HI_RES, 120), rel(REL_WHEEL, 1)}},
      {"lines only",
       withField(type::scrollWheel, field::scrollWheelDeltaAxis1, -2),
       {rel(REL_WHEEL_HI_RES, -240), rel(REL_WHEEL, -2)}},
      {"horizontal, negative is rightward",
       withField(type::scrollWheel, field::scrollWheelPointDeltaAxis2, -5),
       {rel(REL_HWHEEL_HI_RES, 60)}},
      {"a key event is no pointer event", Event(type::keyDown), {}},
      // A smooth step copied from a notch keeps the notch's line and fixed-point
      // deltas; only its point delta counts.
      {"continuous without point delta",
       withField(type::scrollWheel, field::scrollWheelIsContinuous, 1,
                 field::scrollWheelFixedPtDeltaAxis1, 1),
       {}},
      {"continuous step",
       withField(type::scrollWheel, field::scrollWheelIsContinuous, 1,
                 field::scrollWheelPointDeltaAxis1, 2.5),
       {rel(REL_WHEEL_HI_RES, 30)}},
  };
  for (const Case& value : cases) {
    // Fresh remainders for each case, so a fraction left from one case cannot shift the next.
    WheelRemainders remainders;
    EXPECT_EQ(encode(value.event, remainders), value.out) << value.name;
  }
}

// Small smooth-scroll steps add up to whole notches on the plain wheel, and the
// hi-res total is exact: nothing is lost to rounding.
TEST(EvdevEncoding, WheelFractionsAccumulate) {
  // 1/3 point is 4 hi-res units at 120 units per 10 points. Thirty steps add up to exactly 120
  // units, and REL_WHEEL fires once, when the total reaches a full notch.
  WheelRemainders remainders;
  std::int32_t hiRes = 0;
  std::int32_t notches = 0;
  for (int step = 0; step < 30; ++step) {
    Event event(type::scrollWheel);
    event.setDoubleField(field::scrollWheelPointDeltaAxis1, 1.0 / 3.0);  // 4 hi-res units
    for (const RawEvent& raw : encode(event, remainders)) {
      (raw.code == REL_WHEEL_HI_RES ? hiRes : notches) += raw.value;
    }
  }
  EXPECT_EQ(hiRes, 120);
  EXPECT_EQ(notches, 1);

  // A turn of direction drops the remainder of the old one.
  Event back(type::scrollWheel);
  // -5 points is -60 units. The first call stays under a notch, so it emits only hi-res; the
  // second brings the total to -120 and adds REL_WHEEL -1.
  back.setDoubleField(field::scrollWheelPointDeltaAxis1, -5);
  EXPECT_THAT(encode(back, remainders), ElementsAre(rel(REL_WHEEL_HI_RES, -60)));
  EXPECT_THAT(encode(back, remainders),
              ElementsAre(rel(REL_WHEEL_HI_RES, -60), rel(REL_WHEEL, -1)));
}

TEST(EvdevEncoding, HugeAndNonFiniteWheelValuesStayBounded) {
  // Each input, NaN and infinity included, must give raw values no larger than one billion in
  // magnitude, well inside the int32 range of a kernel value.
  for (double value : {1e300, -1e300, std::nan(""), double{INFINITY}}) {
    WheelRemainders remainders;
    Event event(type::scrollWheel);
    event.setDoubleField(field::scrollWheelPointDeltaAxis1, value);
    for (const RawEvent& raw : encode(event, remainders)) {
      EXPECT_LE(std::abs(static_cast<std::int64_t>(raw.value)), 1'000'000'000);
    }
  }
}

TEST(EvdevKeys, ModifiersAndPostedKeysMap) {
  struct Case {
    std::uint16_t code;
    EventFlags flag;
  };
  // Left and right keys share one flag; ordinary keys and Caps Lock give 0.
  const Case cases[] = {{KEY_LEFTSHIFT, event_flag::shift},
                        {KEY_RIGHTSHIFT, event_flag::shift},
                        {KEY_LEFTCTRL, event_flag::control},
                        {KEY_RIGHTCTRL, event_flag::control},
                        {KEY_LEFTALT, event_flag::alternate},
                        {KEY_RIGHTALT, event_flag::alternate},
                        {KEY_LEFTMETA, event_flag::command},
                        {KEY_RIGHTMETA, event_flag::command},
                        {KEY_A, 0},
                        {KEY_CAPSLOCK, 0}};
  for (const Case& value : cases) EXPECT_EQ(modifierFlag(value.code), value.flag) << value.code;

  // The program's back and forward key codes are posted as the bracket keys; 0 maps to 0.
  EXPECT_EQ(evdevKey(kBackKeyCode), KEY_LEFTBRACE);
  EXPECT_EQ(evdevKey(kForwardKeyCode), KEY_RIGHTBRACE);
  EXPECT_EQ(evdevKey(0), 0);
  // Only left-hand keys are returned, shift before meta, however the flags were combined.
  EXPECT_THAT(modifierKeys(event_flag::command | event_flag::shift),
              ElementsAre(KEY_LEFTSHIFT, KEY_LEFTMETA));
}

}  // namespace
}  // namespace clikora::platform::evdev
