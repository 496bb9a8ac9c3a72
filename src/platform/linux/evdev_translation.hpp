#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/events.hpp"

// Pure translation between evdev frames and the program's events. A frame is the
// events a device reports up to its SYN_REPORT, which is not part of it.
namespace clikora::platform::evdev {

// One evdev event without its time stamp.
struct RawEvent {
  std::uint16_t type = 0;
  std::uint16_t code = 0;
  std::int32_t value = 0;
  bool operator==(const RawEvent&) const = default;
};

// The largest frame handled piece by piece; a longer one passes whole, untranslated.
inline constexpr std::size_t kMaxFrameEvents = 64;

// Mouse buttons held, bit n for button number n (BTN_LEFT + n), n < 8.
using ButtonSet = std::uint8_t;
inline constexpr int kMouseButtonCount = 8;

// Scroll point deltas per 120ths of a notch: one notch scrolls ten points, as ten
// points per line is how a line delta is read as a distance.
inline constexpr double kPointsPerNotch = 10.0;
inline constexpr int kHiResPerNotch = 120;

// The button number of an evdev key code, or -1 for a code that is no mouse button.
int mouseButtonNumber(std::uint16_t code);

// The modifier flag an evdev key stands for (Shift, Control, Alt as option, Meta
// as command), or 0 for any other key.
EventFlags modifierFlag(std::uint16_t code);

// The event types a frame turns into, given the buttons held before it; updates
// `held` with the frame's presses and releases. Allocates nothing.
EventMask frameTypes(std::span<const RawEvent> frame, ButtonSet& held);

// One translated event and the frame entries (bit i: entry i) it stands for.
struct FramePart {
  Event event;
  std::uint64_t entries = 0;
};

// A frame as events, in order: presses and releases (`mouseButtonNumber` = code -
// BTN_LEFT) where they stand, then one move, or a drag of the lowest button held
// after the frame's presses, then one wheel event. Wheel line deltas are the
// plain wheel values, point deltas 10 per notch from the hi-res values (from the
// plain ones without them); the horizontal axis is negated, as the program counts
// rightward scrolling negative. Every event carries `flags`. Entries that are
// none of these (sync, scan codes, unknown codes, autorepeat) belong to no part.
// `held` is the buttons held before the frame.
std::vector<FramePart> translateFrame(std::span<const RawEvent> frame, ButtonSet held,
                                      EventFlags flags);

// Remainders of wheel output below one step, per axis, so that fractions add up
// across writes instead of being lost. A turn of direction drops them.
struct WheelRemainders {
  double hiRes[2] = {0, 0};  // below one hi-res unit
  int lines[2] = {0, 0};     // hi-res units below one notch
};

// Appends the evdev events for one program event to `out`: buttons and motion for
// mouse events, and for a wheel event both the hi-res and (once a notch is whole)
// the plain value per axis, from the point deltas alone for a continuous event. Events with nothing
// to write append nothing.
void encodePointerEvent(const Event& event, WheelRemainders& remainders,
                        std::vector<RawEvent>& out);

// Appends hi-res vertical wheel output worth `hiRes` units (and the plain notches
// it completes), with the fractions kept in `remainders`.
void encodeWheel(int axis, double hiRes, WheelRemainders& remainders, std::vector<RawEvent>& out);

// The evdev key for a virtual key code the program posts, or 0 when it has none.
std::uint16_t evdevKey(std::uint16_t virtualKey);

// The evdev keys of the modifiers in `flags`, in the order to press them.
std::vector<std::uint16_t> modifierKeys(EventFlags flags);

}  // namespace clikora::platform::evdev
