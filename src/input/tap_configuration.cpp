/*
 * Maps each mouse press type to its release and drag types, and builds each tap's event mask from
 * a TapConfiguration. clickTapMask relies on that mapping, so a tap that selects a recorded press
 * also selects the release and drags of the same button.
 */
#include "input/tap_configuration.hpp"

namespace clikora {

namespace type = platform::event_type;
using platform::EventMask;
using platform::maskBit;

// Any type other than the three press types, including a release or drag type itself, yields an
// empty list.
std::vector<std::uint32_t> relatedClickEventTypes(std::uint32_t pressType) {
  switch (pressType) {
    case type::leftMouseDown:
      return {type::leftMouseUp, type::leftMouseDragged};
    case type::rightMouseDown:
      return {type::rightMouseUp, type::rightMouseDragged};
    case type::otherMouseDown:
      return {type::otherMouseUp, type::otherMouseDragged};
    default:
      return {};
  }
}

bool isMouseUp(std::uint32_t eventType, std::uint32_t pressType) {
  switch (pressType) {
    case type::leftMouseDown:
      return eventType == type::leftMouseUp;
    case type::rightMouseDown:
      return eventType == type::rightMouseUp;
    case type::otherMouseDown:
      return eventType == type::otherMouseUp;
    default:
      return false;
  }
}

bool isMouseDragged(std::uint32_t eventType, std::uint32_t pressType) {
  switch (pressType) {
    case type::leftMouseDown:
      return eventType == type::leftMouseDragged;
    case type::rightMouseDown:
      return eventType == type::rightMouseDragged;
    case type::otherMouseDown:
      return eventType == type::otherMouseDragged;
    default:
      return false;
  }
}

// Bits are OR-ed, so duplicate buttons change nothing; a type of 64 or more adds no bit, since
// maskBit gives 0 for it.
EventMask clickTapMask(const TapConfiguration& configuration) {
  EventMask mask = 0;
  for (const TargetButton& button : configuration.buttons) {
    mask |= maskBit(button.typeRaw);
    for (std::uint32_t related : relatedClickEventTypes(button.typeRaw)) mask |= maskBit(related);
  }
  // Only the press and release of the other buttons are added here, not their drags.
  if (configuration.safariNavigationEnabled) {
    mask |= maskBit(type::otherMouseDown) | maskBit(type::otherMouseUp);
  }
  return mask;
}

// A zero mask means that no scroll feature is on.
EventMask scrollTapMask(const TapConfiguration& configuration) {
  if (!configuration.cmdScrollZoomEnabled && !configuration.shiftHorizontalScrollEnabled &&
      !configuration.smoothScrollEnabled) {
    return 0;
  }
  EventMask mask = maskBit(type::scrollWheel);
  if (configuration.cmdScrollZoomEnabled) mask |= maskBit(type::flagsChanged);
  return mask;
}

// The complement leaves every other bit set, including bits of types that have no named constant.
EventMask detectionTapMask() {
  return ~(maskBit(type::mouseMoved) | maskBit(type::leftMouseDragged) |
           maskBit(type::rightMouseDragged) | maskBit(type::otherMouseDragged) |
           maskBit(type::keyDown) | maskBit(type::keyUp) | maskBit(type::flagsChanged));
}

}  // namespace clikora
