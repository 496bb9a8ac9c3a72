#include "settings/mouse_profile.hpp"

namespace clikora {

MouseProfileSettings MouseProfileSettings::defaults() {
  MouseProfileSettings settings;
  settings.safariNavigationEnabled = Config::defaultSafariNavigationEnabled;
  return settings;
}

MouseProfileSettings MouseProfileSettings::normalized() const {
  MouseProfileSettings repaired = *this;
  repaired.cmdScrollZoomShortcutModifiers = {
      pickModifier(cmdScrollZoomShortcutModifiers, ScrollZoomShortcutModifier::command)};
  repaired.horizontalScrollShortcutModifiers = {
      pickModifier(horizontalScrollShortcutModifiers, ScrollZoomShortcutModifier::shift)};
  if (!repaired.safariNavigationEnabled)
    repaired.safariNavigationEnabled = Config::defaultSafariNavigationEnabled;
  return repaired;
}

}  // namespace clikora

namespace clikora::json {

Value Coder<MouseProfileSettings>::encode(const MouseProfileSettings& settings) {
  return ObjectWriter()
      .field("targetedButtons", settings.targetedButtons)
      .field("fixDoubleClicksEnabled", settings.fixDoubleClicksEnabled)
      .field("cmdScrollZoomEnabled", settings.cmdScrollZoomEnabled)
      .field("cmdScrollZoomSpeed", settings.cmdScrollZoomSpeed)
      .field("cmdScrollZoomCustomSpeed", settings.cmdScrollZoomCustomSpeed)
      .field("cmdScrollZoomShortcutModifiers", settings.cmdScrollZoomShortcutModifiers)
      .field("smoothScrollEnabled", settings.smoothScrollEnabled)
      .field("smoothScrollSpeed", settings.smoothScrollSpeed)
      .field("smoothScrollSmoothness", settings.smoothScrollSmoothness)
      .field("smoothScrollCustomSpeed", settings.smoothScrollCustomSpeed)
      .field("smoothScrollCustomSmoothness", settings.smoothScrollCustomSmoothness)
      .field("shiftHorizontalScrollEnabled", settings.shiftHorizontalScrollEnabled)
      .field("shiftHorizontalScrollSpeed", settings.shiftHorizontalScrollSpeed)
      .field("shiftHorizontalScrollCustomSpeed", settings.shiftHorizontalScrollCustomSpeed)
      .field("horizontalScrollShortcutModifiers", settings.horizontalScrollShortcutModifiers)
      .field("safariNavigationEnabled", settings.safariNavigationEnabled)
      .field("showMenuBarIcon", settings.showMenuBarIcon)
      .field("launchAtLogin", settings.launchAtLogin)
      .take();
}

MouseProfileSettings Coder<MouseProfileSettings>::decode(const Value& value) {
  const ObjectReader reader(value);
  MouseProfileSettings settings;
  settings.targetedButtons = reader.requiredArray<TargetButton>("targetedButtons");
  settings.fixDoubleClicksEnabled = reader.required<bool>("fixDoubleClicksEnabled");
  settings.cmdScrollZoomEnabled = reader.required<bool>("cmdScrollZoomEnabled");
  settings.cmdScrollZoomSpeed = reader.required<CmdScrollZoomSpeed>("cmdScrollZoomSpeed");
  settings.cmdScrollZoomCustomSpeed = reader.required<double>("cmdScrollZoomCustomSpeed");
  settings.cmdScrollZoomShortcutModifiers =
      reader.required<ScrollZoomShortcutModifierSet>("cmdScrollZoomShortcutModifiers");
  settings.smoothScrollEnabled = reader.required<bool>("smoothScrollEnabled");
  settings.smoothScrollSpeed = reader.required<SmoothScrollSpeed>("smoothScrollSpeed");
  settings.smoothScrollSmoothness =
      reader.required<SmoothScrollSmoothness>("smoothScrollSmoothness");
  settings.smoothScrollCustomSpeed = reader.required<double>("smoothScrollCustomSpeed");
  settings.smoothScrollCustomSmoothness = reader.required<double>("smoothScrollCustomSmoothness");
  settings.shiftHorizontalScrollEnabled = reader.required<bool>("shiftHorizontalScrollEnabled");
  settings.shiftHorizontalScrollSpeed =
      reader.required<SmoothScrollSpeed>("shiftHorizontalScrollSpeed");
  settings.shiftHorizontalScrollCustomSpeed =
      reader.required<double>("shiftHorizontalScrollCustomSpeed");
  settings.horizontalScrollShortcutModifiers =
      reader.required<ScrollZoomShortcutModifierSet>("horizontalScrollShortcutModifiers");
  settings.safariNavigationEnabled = reader.optional<bool>("safariNavigationEnabled");
  settings.showMenuBarIcon = reader.required<bool>("showMenuBarIcon");
  settings.launchAtLogin = reader.required<bool>("launchAtLogin");
  return settings;
}

Value Coder<MouseProfile>::encode(const MouseProfile& profile) {
  return ObjectWriter()
      .field("id", profile.id)
      .field("name", profile.name)
      .field("iconName", profile.iconName)
      .field("settings", profile.settings)
      .take();
}

MouseProfile Coder<MouseProfile>::decode(const Value& value) {
  const ObjectReader reader(value);
  MouseProfile profile;
  profile.id = reader.required<Uuid>("id");
  profile.name = reader.required<std::string>("name");
  profile.iconName = reader.optional<std::string>("iconName");
  profile.settings = reader.required<MouseProfileSettings>("settings");
  return profile;
}

}  // namespace clikora::json
