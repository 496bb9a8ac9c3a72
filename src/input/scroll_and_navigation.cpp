/*
 * Helpers that the tap callback uses to read modifier shortcuts and wheel deltas, to turn a
 * vertical wheel event into a horizontal one, and to send Safari's back and forward keys. The
 * functions keep no state. Those that make events get them from the given EventSystem, and they
 * report failure by returning an empty optional or by doing nothing.
 */
#include "input/scroll_and_navigation.hpp"

#include <algorithm>
#include <cmath>

#include "settings/config.hpp"
#include "settings/saturating_cast.hpp"

namespace clikora {

namespace field = platform::event_field;
using platform::Event;
using platform::EventFlags;

bool isShortcutActive(EventFlags flags, EventFlags shortcut) {
  if (shortcut == 0) return false;
  // Equality, not a subset test: with the shortcut Command, holding Command and Shift does not
  // match.
  return (flags & kShortcutModifierFlags) == shortcut;
}

bool isTrackpadScroll(const Event& event) {
  if (event.doubleField(field::scrollWheelMomentumPhase) != 0) return true;
  return event.doubleField(field::scrollWheelScrollPhase) != 0;
}

double horizontalScrollSpeedMultiplier(double horizontalScrollSpeed) {
  // A speed equal to the default gives 1.0 and half the default gives 0.5. A zero or negative
  // speed gives 0.01.
  return std::max(0.01, horizontalScrollSpeed / Config::smoothScrollSpeed);
}

std::int64_t scaledLineDelta(std::int64_t delta, double multiplier) {
  // std::round rounds halves away from zero; the cast saturates instead of overflowing.
  const auto scaled =
      saturatingCast<std::int64_t>(std::round(static_cast<double>(delta) * multiplier));
  // Delta 1 at multiplier 0.3 rounds to 0 and is kept at 1. Delta -1 stays at -1 the same way.
  if (scaled == 0 && delta != 0) return delta < 0 ? -1 : 1;
  return scaled;
}

double verticalScrollDelta(const Event& event) {
  const double point = event.doubleField(field::scrollWheelPointDeltaAxis1);
  // A zero point delta falls back to the fixed-point delta. The line fallback multiplies by ten,
  // so a line delta of -2 gives -20.
  if (point != 0) return point;
  const double fixed = event.doubleField(field::scrollWheelFixedPtDeltaAxis1);
  if (fixed != 0) return fixed;
  return static_cast<double>(event.integerField(field::scrollWheelDeltaAxis1)) * 10.0;
}

std::optional<Event> horizontalScrollEvent(platform::EventSystem& events, const Event& source,
                                           EventFlags shortcutFlags, double multiplier) {
  const double point = source.doubleField(field::scrollWheelPointDeltaAxis1);
  const double fixed = source.doubleField(field::scrollWheelFixedPtDeltaAxis1);
  const std::int64_t line = source.integerField(field::scrollWheelDeltaAxis1);
  // NaN compares unequal to 0, so a NaN delta counts as a delta.
  if (point == 0 && fixed == 0 && line == 0) return std::nullopt;
  std::optional<Event> copy = events.copyEvent(source);
  if (!copy) return std::nullopt;
  // Only the shortcut's bits are cleared, so other held modifiers stay on the event.
  copy->setFlags(source.flags() & ~shortcutFlags);
  // The vertical fields are zeroed so the copy scrolls only sideways.
  copy->setDoubleField(field::scrollWheelPointDeltaAxis1, 0.0);
  copy->setDoubleField(field::scrollWheelFixedPtDeltaAxis1, 0.0);
  copy->setIntegerField(field::scrollWheelDeltaAxis1, 0);
  copy->setDoubleField(field::scrollWheelPointDeltaAxis2, point * multiplier);
  copy->setDoubleField(field::scrollWheelFixedPtDeltaAxis2, fixed * multiplier);
  copy->setIntegerField(field::scrollWheelDeltaAxis2, scaledLineDelta(line, multiplier));
  return copy;
}

bool isSafariIdentifier(std::string_view bundleIdentifier) {
  if (bundleIdentifier == kSafariBundleIdentifier) return true;
  // The character after the prefix must be a dot: com.apple.Safari.x matches and com.apple.Safarix
  // does not.
  return bundleIdentifier.size() > kSafariBundleIdentifier.size() &&
         bundleIdentifier.starts_with(kSafariBundleIdentifier) &&
         bundleIdentifier[kSafariBundleIdentifier.size()] == '.';
}

void postSafariNavigationShortcut(platform::EventSystem& events, bool back) {
  const std::uint16_t key = back ? kBackKeyCode : kForwardKeyCode;
  std::optional<Event> down = events.createKeyboardEvent(key, true);
  // Both events are made before either is posted, so a key-down is never sent without its key-up.
  if (!down) return;
  std::optional<Event> up = events.createKeyboardEvent(key, false);
  if (!up) return;
  // The flags are set, not added to, so the keys carry only Command.
  down->setFlags(platform::event_flag::command);
  up->setFlags(platform::event_flag::command);
  events.post(platform::EventTapLocation::hid, std::move(*down));
  events.post(platform::EventTapLocation::hid, std::move(*up));
}

}  // namespace clikora
