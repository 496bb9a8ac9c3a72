#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/uuid.hpp"
#include "settings/config.hpp"
#include "settings/scroll_presets.hpp"
#include "settings/target_button.hpp"

namespace clikora {

namespace platform {
class UserDefaults;
}

// Every per-profile setting: recorded buttons, feature switches, presets and
// custom values, shortcut modifiers, status-item visibility and launch at login.
// Member initialisers are the defaults, except `safariNavigationEnabled`, which a
// value built field by field leaves absent (no choice stored).
struct MouseProfileSettings {
  std::vector<TargetButton> targetedButtons;
  bool fixDoubleClicksEnabled = Config::defaultFixDoubleClicksEnabled;
  bool cmdScrollZoomEnabled = Config::defaultCmdScrollZoomEnabled;
  CmdScrollZoomSpeed cmdScrollZoomSpeed = CmdScrollZoomSpeed::medium;
  double cmdScrollZoomCustomSpeed = Config::cmdScrollZoomSensitivity;
  ScrollZoomShortcutModifierSet cmdScrollZoomShortcutModifiers = {
      ScrollZoomShortcutModifier::command};
  bool smoothScrollEnabled = Config::defaultSmoothScrollEnabled;
  SmoothScrollSpeed smoothScrollSpeed = SmoothScrollSpeed::medium;
  SmoothScrollSmoothness smoothScrollSmoothness = SmoothScrollSmoothness::medium;
  double smoothScrollCustomSpeed = Config::smoothScrollSpeed;
  double smoothScrollCustomSmoothness = Config::smoothScrollSensitivity;
  bool shiftHorizontalScrollEnabled = Config::defaultShiftHorizontalScrollEnabled;
  SmoothScrollSpeed shiftHorizontalScrollSpeed = SmoothScrollSpeed::medium;
  double shiftHorizontalScrollCustomSpeed = Config::smoothScrollSpeed;
  ScrollZoomShortcutModifierSet horizontalScrollShortcutModifiers = {
      ScrollZoomShortcutModifier::shift};
  std::optional<bool> safariNavigationEnabled;
  bool showMenuBarIcon = Config::defaultShowMenuBarIcon;
  bool launchAtLogin = false;

  // A fresh value with every default, Safari navigation present and off.
  static MouseProfileSettings defaults();

  // Settings carried over from the older flat user-defaults keys, with
  // `launchAtLogin` as given. Removes the two single-button keys once their
  // button has been taken over; writes nothing else.
  static MouseProfileSettings legacy(bool launchAtLogin, platform::UserDefaults& defaults);

  // A repaired copy: each modifier set reduced to its lowest-sort-order member
  // (command, resp. shift, when empty) and Safari navigation made present.
  // Buttons, presets and numbers are left as they are.
  [[nodiscard]] MouseProfileSettings normalized() const;

  bool operator==(const MouseProfileSettings&) const = default;
};

// A named profile: identifier, name, optional icon name and its settings.
struct MouseProfile {
  static constexpr std::string_view defaultIconName = "brand_logitech";

  Uuid id;
  std::string name;
  std::optional<std::string> iconName;
  MouseProfileSettings settings;

  // The icon to draw: `iconName` when present (even empty), else "brand_logitech".
  [[nodiscard]] std::string icon() const {
    return iconName ? *iconName : std::string(defaultIconName);
  }

  bool operator==(const MouseProfile&) const = default;
};

}  // namespace clikora

template <>
struct clikora::json::Coder<clikora::MouseProfileSettings> {
  static Value encode(const MouseProfileSettings& settings);
  static MouseProfileSettings decode(const Value& value);
};
template <>
struct clikora::json::Coder<clikora::MouseProfile> {
  static Value encode(const MouseProfile& profile);
  static MouseProfile decode(const Value& value);
};
