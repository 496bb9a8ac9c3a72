// Carrying the older flat user-defaults keys (one setting per key, no profiles)
// over into the settings of a first profile.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "platform/user_defaults.hpp"
#include "settings/mouse_profile.hpp"

namespace clikora {
namespace {

using platform::UserDefaults;

// Only a stored boolean counts; a number or a string under the key is treated as missing, so the
// caller's default applies instead of a coerced value.
std::optional<bool> storedBool(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.object(key);
  if (!value) return std::nullopt;
  if (const bool* flag = std::get_if<bool>(&*value)) return *flag;
  return std::nullopt;
}

// Same rule for integers: only a value held as a 64-bit integer is accepted.
std::optional<std::int64_t> storedInteger(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.object(key);
  if (!value) return std::nullopt;
  if (const std::int64_t* number = std::get_if<std::int64_t>(&*value)) return *number;
  return std::nullopt;
}

// A preset is stored as its raw string and decoded through the enum's JSON coding; an unknown
// string gives none, just like a missing key.
template <typename E>
std::optional<E> storedPreset(const UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.object(key);
  if (!value) return std::nullopt;
  if (const std::string* text = std::get_if<std::string>(&*value))
    return json::EnumCoding<E>::fromRaw(*text);
  return std::nullopt;
}

// Zero (also a missing key) falls back; so does a value that is not finite, which
// could never be written back as JSON and would leave the profile list unsaved.
double storedNumber(const UserDefaults& defaults, std::string_view key, double fallback) {
  const double value = defaults.doubleValue(key);
  if (value == 0 || !std::isfinite(value)) return fallback;
  return value;
}

// Names that do not parse are skipped, and the set of recognised ones is handed with the fallback
// to pickModifier, whose result becomes the stored value.
ScrollZoomShortcutModifierSet storedModifier(const UserDefaults& defaults, std::string_view key,
                                             ScrollZoomShortcutModifier fallback) {
  ScrollZoomShortcutModifierSet known;
  if (const auto names = defaults.stringArrayValue(key)) {
    for (const std::string& name : *names)
      if (const auto modifier = scrollZoomShortcutModifierFromString(name)) known.insert(*modifier);
  }
  return {pickModifier(known, fallback)};
}

// The list form: bytes holding a JSON array of TargetButton. Any other stored type, or bytes that
// fail to parse or decode, count as absent, which lets the single-button keys be tried.
std::optional<std::vector<TargetButton>> storedButtonList(const UserDefaults& defaults) {
  const auto value = defaults.object("targetedButtons");
  if (!value) return std::nullopt;
  const auto* data = std::get_if<platform::Bytes>(&*value);
  if (data == nullptr) return std::nullopt;
  try {
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    return json::decodeArray<TargetButton>(json::parse(text));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The single button of the oldest form. A stored type outside the 32-bit event
// type range is ignored like a missing one: no button, and both keys stay.
std::optional<std::vector<TargetButton>> takeSingleButton(UserDefaults& defaults) {
  const auto type = storedInteger(defaults, "targetButtonType");
  if (!type || *type < 0 || *type > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  TargetButton button{static_cast<std::uint32_t>(*type),
                      storedInteger(defaults, "targetButtonNumber"), Config::defaultDebounceTimeMs};
  // These two keys are removed once taken; every other key read here stays in the defaults.
  defaults.removeObject("targetButtonType");
  defaults.removeObject("targetButtonNumber");
  return std::vector<TargetButton>{button};
}

}  // namespace

// Starts from the defaults and overwrites each setting found under its flat key, keeping the
// default for any key that is missing or holds the wrong type.
MouseProfileSettings MouseProfileSettings::legacy(bool launchAtLogin, UserDefaults& defaults) {
  MouseProfileSettings settings = MouseProfileSettings::defaults();

  // fixDoubleClicksEnabled wins; isActivated is read only when that key is absent or not a
  // boolean.
  if (auto fix = storedBool(defaults, "fixDoubleClicksEnabled")) {
    settings.fixDoubleClicksEnabled = *fix;
  } else if (auto activated = storedBool(defaults, "isActivated")) {
    settings.fixDoubleClicksEnabled = *activated;
  }
  settings.cmdScrollZoomEnabled =
      storedBool(defaults, "cmdScrollZoomEnabled").value_or(Config::defaultCmdScrollZoomEnabled);
  settings.cmdScrollZoomSpeed = storedPreset<CmdScrollZoomSpeed>(defaults, "cmdScrollZoomSpeed")
                                    .value_or(CmdScrollZoomSpeed::medium);
  settings.cmdScrollZoomCustomSpeed =
      storedNumber(defaults, "cmdScrollZoomCustomSpeed", Config::cmdScrollZoomSensitivity);
  settings.cmdScrollZoomShortcutModifiers = storedModifier(
      defaults, "cmdScrollZoomShortcutModifiers", ScrollZoomShortcutModifier::command);
  settings.smoothScrollEnabled =
      storedBool(defaults, "smoothScrollEnabled").value_or(Config::defaultSmoothScrollEnabled);
  settings.shiftHorizontalScrollEnabled =
      storedBool(defaults, "shiftHorizontalScrollEnabled")
          .value_or(Config::defaultShiftHorizontalScrollEnabled);
  settings.shiftHorizontalScrollSpeed =
      storedPreset<SmoothScrollSpeed>(defaults, "shiftHorizontalScrollSpeedLevel")
          .value_or(SmoothScrollSpeed::medium);
  settings.shiftHorizontalScrollCustomSpeed =
      storedNumber(defaults, "shiftHorizontalScrollCustomSpeed", Config::smoothScrollSpeed);
  settings.smoothScrollSpeed = storedPreset<SmoothScrollSpeed>(defaults, "smoothScrollSpeedLevel")
                                   .value_or(SmoothScrollSpeed::medium);
  settings.smoothScrollSmoothness =
      storedPreset<SmoothScrollSmoothness>(defaults, "smoothScrollSmoothnessLevel")
          .value_or(SmoothScrollSmoothness::medium);
  settings.smoothScrollCustomSpeed =
      storedNumber(defaults, "smoothScrollCustomSpeed", Config::smoothScrollSpeed);
  settings.smoothScrollCustomSmoothness =
      storedNumber(defaults, "smoothScrollCustomSmoothness", Config::smoothScrollSensitivity);
  settings.horizontalScrollShortcutModifiers = storedModifier(
      defaults, "horizontalScrollShortcutModifiers", ScrollZoomShortcutModifier::shift);
  // No stored key is read for this setting; it always gets the default.
  settings.safariNavigationEnabled = Config::defaultSafariNavigationEnabled;
  settings.showMenuBarIcon =
      storedBool(defaults, "showMenuBarIcon").value_or(Config::defaultShowMenuBarIcon);
  // Comes from the caller, not from the defaults.
  settings.launchAtLogin = launchAtLogin;

  // A usable stored list takes priority, and the single-button keys are read, and removed, only
  // when there is none.
  if (auto buttons = storedButtonList(defaults)) {
    settings.targetedButtons = std::move(*buttons);
  } else if (auto single = takeSingleButton(defaults)) {
    settings.targetedButtons = std::move(*single);
  }
  // Every value assembled above passes through normalized() before it is returned.
  return settings.normalized();
}

}  // namespace clikora
