#include "settings/scroll_presets.hpp"

#include "settings/config.hpp"

namespace clikora {
namespace {

// The three presets share their raw values and titles.
constexpr std::array<std::string_view, 4> kPresetRawValues = {"low", "medium", "high", "custom"};
constexpr std::array<std::string_view, 4> kPresetTitles = {"Low", "Medium", "High", "Custom"};
constexpr std::array<std::string_view, 4> kModifierRawValues = {"command", "option", "control",
                                                                "shift"};
// A PC keyboard has no Command or Option key: the two are read as Super (Meta)
// and Alt, and named so. The raw values stay as stored.
constexpr std::array<std::string_view, 4> kModifierTitles = {"Super", "Alt", "Control", "Shift"};

template <typename E>
std::size_t indexOf(E value) {
  return static_cast<std::size_t>(value);
}

template <typename E>
std::optional<E> fromRawValue(const std::array<std::string_view, 4>& rawValues,
                              std::string_view raw) {
  for (std::size_t i = 0; i < rawValues.size(); ++i)
    if (rawValues[i] == raw) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view toString(CmdScrollZoomSpeed speed) {
  return kPresetRawValues[indexOf(speed)];
}
std::string_view toString(SmoothScrollSpeed speed) {
  return kPresetRawValues[indexOf(speed)];
}
std::string_view toString(SmoothScrollSmoothness smoothness) {
  return kPresetRawValues[indexOf(smoothness)];
}
std::string_view toString(ScrollZoomShortcutModifier modifier) {
  return kModifierRawValues[indexOf(modifier)];
}

std::optional<CmdScrollZoomSpeed> cmdScrollZoomSpeedFromString(std::string_view raw) {
  return fromRawValue<CmdScrollZoomSpeed>(kPresetRawValues, raw);
}
std::optional<SmoothScrollSpeed> smoothScrollSpeedFromString(std::string_view raw) {
  return fromRawValue<SmoothScrollSpeed>(kPresetRawValues, raw);
}
std::optional<SmoothScrollSmoothness> smoothScrollSmoothnessFromString(std::string_view raw) {
  return fromRawValue<SmoothScrollSmoothness>(kPresetRawValues, raw);
}
std::optional<ScrollZoomShortcutModifier> scrollZoomShortcutModifierFromString(
    std::string_view raw) {
  return fromRawValue<ScrollZoomShortcutModifier>(kModifierRawValues, raw);
}

std::string_view title(CmdScrollZoomSpeed speed) {
  return kPresetTitles[indexOf(speed)];
}
std::string_view title(SmoothScrollSpeed speed) {
  return kPresetTitles[indexOf(speed)];
}
std::string_view title(SmoothScrollSmoothness smoothness) {
  return kPresetTitles[indexOf(smoothness)];
}
std::string_view title(ScrollZoomShortcutModifier modifier) {
  return kModifierTitles[indexOf(modifier)];
}

double sensitivity(CmdScrollZoomSpeed speed) {
  switch (speed) {
    case CmdScrollZoomSpeed::low:
      return Config::cmdScrollZoomLowSensitivity;
    case CmdScrollZoomSpeed::high:
      return Config::cmdScrollZoomHighSensitivity;
    case CmdScrollZoomSpeed::medium:
    case CmdScrollZoomSpeed::custom:
      break;
  }
  return Config::cmdScrollZoomSensitivity;
}

double speed(SmoothScrollSpeed speed) {
  switch (speed) {
    case SmoothScrollSpeed::low:
      return Config::smoothScrollLowSpeed;
    case SmoothScrollSpeed::high:
      return Config::smoothScrollHighSpeed;
    case SmoothScrollSpeed::medium:
    case SmoothScrollSpeed::custom:
      break;
  }
  return Config::smoothScrollSpeed;
}

double sensitivity(SmoothScrollSmoothness smoothness) {
  switch (smoothness) {
    case SmoothScrollSmoothness::low:
      return Config::smoothScrollLowSensitivity;
    case SmoothScrollSmoothness::high:
      return Config::smoothScrollHighSensitivity;
    case SmoothScrollSmoothness::medium:
    case SmoothScrollSmoothness::custom:
      break;
  }
  return Config::smoothScrollSensitivity;
}

platform::EventFlags flag(ScrollZoomShortcutModifier modifier) {
  switch (modifier) {
    case ScrollZoomShortcutModifier::command:
      return platform::event_flag::command;
    case ScrollZoomShortcutModifier::option:
      return platform::event_flag::alternate;
    case ScrollZoomShortcutModifier::control:
      return platform::event_flag::control;
    case ScrollZoomShortcutModifier::shift:
      return platform::event_flag::shift;
  }
  return 0;
}

int sortOrder(ScrollZoomShortcutModifier modifier) {
  return static_cast<int>(modifier);
}

ScrollZoomShortcutModifier pickModifier(const ScrollZoomShortcutModifierSet& modifiers,
                                        ScrollZoomShortcutModifier fallback) {
  if (modifiers.empty()) return fallback;
  ScrollZoomShortcutModifier best = *modifiers.begin();
  for (ScrollZoomShortcutModifier modifier : modifiers)
    if (sortOrder(modifier) < sortOrder(best)) best = modifier;
  return best;
}

}  // namespace clikora
