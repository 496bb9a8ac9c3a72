#pragma once

#include <cstdint>
#include <vector>

#include "platform/events.hpp"
#include "settings/target_button.hpp"

namespace clikora {

// The part of the interceptor's settings that decides which taps exist and which
// events they select. Speeds, the zoom sensitivity and the mouse-wheel-only switch
// are not part of it: they change in place without touching the taps.
struct TapConfiguration {
  std::vector<TargetButton> buttons;
  bool cmdScrollZoomEnabled = false;
  platform::EventFlags cmdScrollZoomShortcutFlags = 0;
  bool shiftHorizontalScrollEnabled = false;
  platform::EventFlags horizontalScrollShortcutFlags = 0;
  bool safariNavigationEnabled = false;
  bool smoothScrollEnabled = false;

  bool operator==(const TapConfiguration&) const = default;
};

// The release and drag types of a press type (1 -> 2, 6; 3 -> 4, 7; 25 -> 26, 27);
// empty for any other type.
std::vector<std::uint32_t> relatedClickEventTypes(std::uint32_t pressType);
// True when `type` is the release (or drag) type of `pressType`.
bool isMouseUp(std::uint32_t type, std::uint32_t pressType);
bool isMouseDragged(std::uint32_t type, std::uint32_t pressType);

// The click tap selects each recorded button's press, release and drag, and the
// other-button press and release while Safari navigation is on.
platform::EventMask clickTapMask(const TapConfiguration& configuration);
// The scroll tap selects wheel events while any scroll feature is on, and modifier
// changes as well while zoom is on; empty otherwise.
platform::EventMask scrollTapMask(const TapConfiguration& configuration);
// The button-recording tap sees every event except pointer moves, drags and keyboard
// events: it needs only button presses, and keys typed while recording are none of
// its business.
platform::EventMask detectionTapMask();

}  // namespace clikora
