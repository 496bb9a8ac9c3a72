/*
 * Translates between evdev frames and the program's pointer events in both directions. frameTypes
 * only finds which event types a frame yields, and translateFrame builds those events, each tagged
 * with the frame entries it stands for. Both apply button changes in frame order, so a move in the
 * same frame as a press becomes a drag of the lowest held button. encodePointerEvent goes the
 * other way, and encodeWheel carries wheel fractions below one step across calls in a
 * WheelRemainders the caller keeps between them.
 */
#include "platform/linux/evdev_translation.hpp"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace clikora::platform::evdev {

namespace {

namespace type = event_type;
namespace field = event_field;

constexpr int kVertical = 0;
constexpr int kHorizontal = 1;

// A scroll event's fields for one wheel axis, and the sign that turns the kernel's
// direction into the event's (the horizontal wheel counts the other way round).
struct WheelAxis {
  std::uint32_t lineField;
  std::uint32_t fixedPointField;
  std::uint32_t pointField;
  double sign;
};

// Indexed by kVertical and kHorizontal; the -1 sign flips the horizontal axis both when reading
// and when writing.
constexpr WheelAxis kWheelAxes[2] = {
    {field::scrollWheelDeltaAxis1, field::scrollWheelFixedPtDeltaAxis1,
     field::scrollWheelPointDeltaAxis1, 1.0},
    {field::scrollWheelDeltaAxis2, field::scrollWheelFixedPtDeltaAxis2,
     field::scrollWheelPointDeltaAxis2, -1.0},
};

bool isMotion(const RawEvent& raw) {
  return raw.type == EV_REL && (raw.code == REL_X || raw.code == REL_Y);
}

bool isWheel(const RawEvent& raw) {
  return raw.type == EV_REL && (raw.code == REL_WHEEL || raw.code == REL_HWHEEL ||
                                raw.code == REL_WHEEL_HI_RES || raw.code == REL_HWHEEL_HI_RES);
}

// A press or release of a mouse button: its number, else -1.
int buttonChange(const RawEvent& raw) {
  // Value 2 is autorepeat, so a held button's repeats are not counted as presses or releases.
  if (raw.type != EV_KEY || (raw.value != 0 && raw.value != 1)) return -1;
  return mouseButtonNumber(raw.code);
}

// Button 0 is left and 1 is right; every higher number shares the other-button types.
std::uint32_t buttonType(int number, bool down) {
  if (number == 0) return down ? type::leftMouseDown : type::leftMouseUp;
  if (number == 1) return down ? type::rightMouseDown : type::rightMouseUp;
  return down ? type::otherMouseDown : type::otherMouseUp;
}

std::uint32_t dragType(int number) {
  if (number == 0) return type::leftMouseDragged;
  if (number == 1) return type::rightMouseDragged;
  return type::otherMouseDragged;
}

ButtonSet apply(ButtonSet held, int number, bool down) {
  // The number comes from mouseButtonNumber, so it is below 8 and the bit fits ButtonSet; button 2
  // sets bit 0b100.
  const auto bit = static_cast<ButtonSet>(1U << number);
  return down ? static_cast<ButtonSet>(held | bit) : static_cast<ButtonSet>(held & ~bit);
}

}  // namespace

int mouseButtonNumber(std::uint16_t code) {
  // Only BTN_LEFT through BTN_LEFT + 7 are buttons, so BTN_LEFT + 3 gives 3.
  if (code < BTN_LEFT || code >= BTN_LEFT + kMouseButtonCount) return -1;
  return code - BTN_LEFT;
}

// Left and right keys of a pair give the same flag, so the flags cannot tell the two sides apart.
EventFlags modifierFlag(std::uint16_t code) {
  switch (code) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
      return event_flag::shift;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
      return event_flag::control;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
      return event_flag::alternate;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
      return event_flag::command;
    default:
      return 0;
  }
}

// Motion is only noted in the loop and its type chosen after it, so it sees the buttons held after
// all the frame's changes. With nothing held, a frame with a BTN_RIGHT press and REL_X gives
// rightMouseDown and rightMouseDragged, and `held` becomes 0b10.
EventMask frameTypes(std::span<const RawEvent> frame, ButtonSet& held) {
  EventMask types = 0;
  bool moved = false;
  for (const RawEvent& raw : frame) {
    if (const int number = buttonChange(raw); number >= 0) {
      types |= maskBit(buttonType(number, raw.value == 1));
      held = apply(held, number, raw.value == 1);
    } else if (isMotion(raw)) {
      moved = true;
    } else if (isWheel(raw)) {
      types |= maskBit(type::scrollWheel);
    }
  }
  if (moved) {
    // countr_zero picks the lowest held button: held 0b110 gives 1, a right drag.
    types |= maskBit(held == 0 ? type::mouseMoved : dragType(std::countr_zero(held)));
  }
  return types;
}

std::vector<FramePart> translateFrame(std::span<const RawEvent> frame, ButtonSet held,
                                      EventFlags flags) {
  std::vector<FramePart> parts;
  // Each entry needs its own bit in the 64-bit `entries` mask, so a longer frame gets no parts.
  if (frame.size() > kMaxFrameEvents) return parts;
  FramePart motion;
  FramePart wheel;
  std::int64_t delta[2] = {0, 0};
  std::int64_t lines[2] = {0, 0};
  std::int64_t hiRes[2] = {0, 0};
  bool hasHiRes[2] = {false, false};
  for (std::size_t index = 0; index < frame.size(); ++index) {
    const RawEvent& raw = frame[index];
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (const int number = buttonChange(raw); number >= 0) {
      Event event(buttonType(number, raw.value == 1));
      event.setFlags(flags);
      event.setIntegerField(field::mouseButtonNumber, number);
      parts.push_back({std::move(event), bit});
      held = apply(held, number, raw.value == 1);
    } else if (isMotion(raw)) {
      motion.entries |= bit;
      // Every X and Y entry of the frame adds into one motion event.
      delta[raw.code == REL_X ? 0 : 1] += raw.value;
    } else if (isWheel(raw)) {
      wheel.entries |= bit;
      const int axis =
          raw.code == REL_WHEEL || raw.code == REL_WHEEL_HI_RES ? kVertical : kHorizontal;
      // Hi-res and plain wheel values are summed apart, because an axis with any hi-res value
      // ignores its plain one for the fractional deltas below.
      if (raw.code == REL_WHEEL_HI_RES || raw.code == REL_HWHEEL_HI_RES) {
        hiRes[axis] += raw.value;
        hasHiRes[axis] = true;
      } else {
        lines[axis] += raw.value;
      }
    }
  }
  if (motion.entries != 0) {
    // `held` has had the whole frame's presses and releases applied by now, matching frameTypes.
    motion.event.setType(held == 0 ? type::mouseMoved : dragType(std::countr_zero(held)));
    motion.event.setFlags(flags);
    if (held != 0) {
      motion.event.setIntegerField(field::mouseButtonNumber, std::countr_zero(held));
    }
    motion.event.setIntegerField(field::mouseEventDeltaX, delta[0]);
    motion.event.setIntegerField(field::mouseEventDeltaY, delta[1]);
    parts.push_back(std::move(motion));
  }
  if (wheel.entries != 0) {
    wheel.event.setType(type::scrollWheel);
    wheel.event.setFlags(flags);
    for (int axis : {kVertical, kHorizontal}) {
      const WheelAxis& fields = kWheelAxes[axis];
      const double units =
          static_cast<double>(hasHiRes[axis] ? hiRes[axis] : lines[axis] * kHiResPerNotch);
      const double notches = fields.sign * units / kHiResPerNotch;
      wheel.event.setIntegerField(fields.lineField,
                                  static_cast<std::int64_t>(fields.sign) * lines[axis]);
      wheel.event.setDoubleField(fields.fixedPointField, notches);
      wheel.event.setDoubleField(fields.pointField, notches * kPointsPerNotch);
    }
    parts.push_back(std::move(wheel));
  }
  return parts;
}

void encodeWheel(int axis, double hiRes, WheelRemainders& remainders, std::vector<RawEvent>& out) {
  // Zero, infinite or NaN input writes nothing and leaves the remainders as they were.
  if (hiRes == 0 || !std::isfinite(hiRes)) return;
  double& fraction = remainders.hiRes[axis];
  int& partial = remainders.lines[axis];
  // A turn of direction starts afresh: a remainder of the old one would eat into it.
  if ((fraction != 0 && std::signbit(fraction) != std::signbit(hiRes)) ||
      (partial != 0 && (partial < 0) != (hiRes < 0))) {
    fraction = 0;
    partial = 0;
  }
  // The sub-unit fraction carries over: a kept 0.4 plus 30.8 gives 31.2, so 31 units go out and
  // 0.2 stays.
  const double total = fraction + hiRes;
  const double whole = std::trunc(total);
  fraction = total - whole;
  if (whole == 0) return;
  // Bounded by the int range so that no input can overflow the conversion.
  const auto units = static_cast<std::int32_t>(std::fmax(std::fmin(whole, 1e9), -1e9));
  partial += units;
  // Integer division truncates toward zero, so a negative partial keeps its sign. A partial of 100
  // plus 31 units gives 1 notch and leaves 11.
  const int notches = partial / kHiResPerNotch;
  partial -= notches * kHiResPerNotch;
  const bool vertical = axis == kVertical;
  // Every whole hi-res unit is written, and the plain wheel event follows only once a notch is
  // complete.
  out.push_back(
      {EV_REL, static_cast<std::uint16_t>(vertical ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES), units});
  if (notches != 0) {
    out.push_back({EV_REL, static_cast<std::uint16_t>(vertical ? REL_WHEEL : REL_HWHEEL), notches});
  }
}

void encodePointerEvent(const Event& event, WheelRemainders& remainders,
                        std::vector<RawEvent>& out) {
  const std::uint32_t kind = event.type();
  switch (kind) {
    case type::leftMouseDown:
    case type::leftMouseUp:
    case type::rightMouseDown:
    case type::rightMouseUp:
    case type::otherMouseDown:
    case type::otherMouseUp: {
      std::int64_t number = event.integerField(field::mouseButtonNumber);
      // Left and right types fix the number whatever the field says; other-button types take it
      // from the field and must be in range.
      if (kind == type::leftMouseDown || kind == type::leftMouseUp) number = 0;
      if (kind == type::rightMouseDown || kind == type::rightMouseUp) number = 1;
      if (number < 0 || number >= kMouseButtonCount) return;
      const bool down = kind == type::leftMouseDown || kind == type::rightMouseDown ||
                        kind == type::otherMouseDown;
      out.push_back({EV_KEY, static_cast<std::uint16_t>(BTN_LEFT + number), down ? 1 : 0});
      return;
    }
    case type::mouseMoved:
    case type::leftMouseDragged:
    case type::rightMouseDragged:
    case type::otherMouseDragged: {
      const std::int64_t dx = event.integerField(field::mouseEventDeltaX);
      const std::int64_t dy = event.integerField(field::mouseEventDeltaY);
      // Deltas are clamped to plus or minus 2^20 so the narrowing to int32 cannot overflow.
      constexpr std::int64_t kLimit = 1 << 20;
      if (dx != 0)
        out.push_back({EV_REL, REL_X, static_cast<std::int32_t>(std::clamp(dx, -kLimit, kLimit))});
      if (dy != 0)
        out.push_back({EV_REL, REL_Y, static_cast<std::int32_t>(std::clamp(dy, -kLimit, kLimit))});
      return;
    }
    case type::scrollWheel: {
      const bool continuous = event.doubleField(field::scrollWheelIsContinuous) != 0;
      for (int axis : {kVertical, kHorizontal}) {
        const WheelAxis& fields = kWheelAxes[axis];
        // A continuous event's point deltas are its whole motion (its other deltas
        // may be left over from the event it was copied from); otherwise the most
        // precise delta that is set: points, else fixed-point notches, else lines.
        double notches = event.doubleField(fields.pointField) / kPointsPerNotch;
        if (notches == 0 && !continuous) notches = event.doubleField(fields.fixedPointField);
        if (notches == 0 && !continuous) {
          notches = static_cast<double>(event.integerField(fields.lineField));
        }
        // The sign turns the horizontal axis back to the kernel's direction. A vertical point
        // delta of 5 is 0.5 notches, which gives 60 hi-res units.
        encodeWheel(axis, fields.sign * notches * kHiResPerNotch, remainders, out);
      }
      return;
    }
    default:
      return;
  }
}

std::uint16_t evdevKey(std::uint16_t virtualKey) {
  // The program posts only the bracket keys (back and forward with the command key).
  constexpr std::uint16_t kLeftBracket = 33;
  constexpr std::uint16_t kRightBracket = 30;
  switch (virtualKey) {
    case kLeftBracket:
      return KEY_LEFTBRACE;
    case kRightBracket:
      return KEY_RIGHTBRACE;
    default:
      return 0;
  }
}

// Modifiers are pressed in a fixed order (Control, Shift, Alt, Meta), always using the left-hand
// key.
std::vector<std::uint16_t> modifierKeys(EventFlags flags) {
  std::vector<std::uint16_t> keys;
  if ((flags & event_flag::control) != 0) keys.push_back(KEY_LEFTCTRL);
  if ((flags & event_flag::shift) != 0) keys.push_back(KEY_LEFTSHIFT);
  if ((flags & event_flag::alternate) != 0) keys.push_back(KEY_LEFTALT);
  if ((flags & event_flag::command) != 0) keys.push_back(KEY_LEFTMETA);
  return keys;
}

}  // namespace clikora::platform::evdev
