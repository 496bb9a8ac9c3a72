#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/events.hpp"

namespace clikora {

// The four modifiers a scroll shortcut may use; the shortcut tests compare only these
// bits, so caps lock, the function key and device bits never matter.
inline constexpr platform::EventFlags kShortcutModifierFlags =
    platform::event_flag::command | platform::event_flag::alternate |
    platform::event_flag::control | platform::event_flag::shift;

// True when exactly the shortcut's modifiers are held among the four; an empty
// shortcut is never active.
bool isShortcutActive(platform::EventFlags flags, platform::EventFlags shortcut);

// True for continuous scrolling (a trackpad and the like): a momentum or scroll phase
// is set. An ordinary wheel leaves both at 0.
bool isTrackpadScroll(const platform::Event& event);

// The factor from the horizontal-scroll speed to line and point deltas: the speed
// over the default smooth-scroll speed, never below 0.01.
double horizontalScrollSpeedMultiplier(double horizontalScrollSpeed);

// A line delta scaled by `multiplier`, rounded half away from zero; a step that is
// not 0 never scales to 0.
std::int64_t scaledLineDelta(std::int64_t delta, double multiplier);

// The vertical amount of a wheel event: the point delta, else the fixed-point delta,
// else ten times the line delta.
double verticalScrollDelta(const platform::Event& event);

// A copy of a wheel event whose vertical deltas are moved, scaled by `multiplier`,
// to the horizontal axis, without the shortcut's modifier bits; none when the event
// has no vertical delta or cannot be copied.
std::optional<platform::Event> horizontalScrollEvent(platform::EventSystem& events,
                                                     const platform::Event& source,
                                                     platform::EventFlags shortcutFlags,
                                                     double multiplier);

// Safari's identifier, and whether a frontmost application's identifier is Safari
// (the identifier itself or one of its sub-identifiers, "com.apple.Safari.*").
inline constexpr std::string_view kSafariBundleIdentifier = "com.apple.Safari";
bool isSafariIdentifier(std::string_view bundleIdentifier);

// Virtual key codes of the bracket keys that, with Command, go back and forward.
inline constexpr std::uint16_t kBackKeyCode = 33;
inline constexpr std::uint16_t kForwardKeyCode = 30;

// Posts Command-[ (back) or Command-] (forward) as a key-down and a key-up at the HID
// level; nothing when either event cannot be made.
void postSafariNavigationShortcut(platform::EventSystem& events, bool back);

}  // namespace clikora
