#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "base/json.hpp"
#include "platform/events.hpp"

namespace clikora {

// Zoom speed preset; each preset maps to a zoom sensitivity (custom reports the
// medium value; the profile's custom number applies in its place).
enum class CmdScrollZoomSpeed { low, medium, high, custom };
// Scroll speed preset of smooth and of horizontal scrolling.
enum class SmoothScrollSpeed { low, medium, high, custom };
// Smoothness preset: the smooth-scroll engine's per-frame transition factor.
enum class SmoothScrollSmoothness { low, medium, high, custom };
// The modifier key held for zoom or horizontal scrolling. The enumerators are
// declared in sort order, so a std::set of them iterates lowest sort order first.
enum class ScrollZoomShortcutModifier { command, option, control, shift };

using ScrollZoomShortcutModifierSet = std::set<ScrollZoomShortcutModifier>;

inline constexpr std::array<CmdScrollZoomSpeed, 4> kAllCmdScrollZoomSpeeds = {
    CmdScrollZoomSpeed::low, CmdScrollZoomSpeed::medium, CmdScrollZoomSpeed::high,
    CmdScrollZoomSpeed::custom};
inline constexpr std::array<SmoothScrollSpeed, 4> kAllSmoothScrollSpeeds = {
    SmoothScrollSpeed::low, SmoothScrollSpeed::medium, SmoothScrollSpeed::high,
    SmoothScrollSpeed::custom};
inline constexpr std::array<SmoothScrollSmoothness, 4> kAllSmoothScrollSmoothnesses = {
    SmoothScrollSmoothness::low, SmoothScrollSmoothness::medium, SmoothScrollSmoothness::high,
    SmoothScrollSmoothness::custom};
inline constexpr std::array<ScrollZoomShortcutModifier, 4> kAllScrollZoomShortcutModifiers = {
    ScrollZoomShortcutModifier::command, ScrollZoomShortcutModifier::option,
    ScrollZoomShortcutModifier::control, ScrollZoomShortcutModifier::shift};

// Raw values ("low", "medium", "high", "custom"; "command", "option", "control",
// "shift"), which are also the identities. Parsing is exact and case-sensitive.
std::string_view toString(CmdScrollZoomSpeed speed);
std::string_view toString(SmoothScrollSpeed speed);
std::string_view toString(SmoothScrollSmoothness smoothness);
std::string_view toString(ScrollZoomShortcutModifier modifier);
std::optional<CmdScrollZoomSpeed> cmdScrollZoomSpeedFromString(std::string_view raw);
std::optional<SmoothScrollSpeed> smoothScrollSpeedFromString(std::string_view raw);
std::optional<SmoothScrollSmoothness> smoothScrollSmoothnessFromString(std::string_view raw);
std::optional<ScrollZoomShortcutModifier> scrollZoomShortcutModifierFromString(
    std::string_view raw);

// Picker labels: "Low", "Medium", "High", "Custom"; "Super", "Alt", "Control", "Shift".
std::string_view title(CmdScrollZoomSpeed speed);
std::string_view title(SmoothScrollSpeed speed);
std::string_view title(SmoothScrollSmoothness smoothness);
std::string_view title(ScrollZoomShortcutModifier modifier);

double sensitivity(CmdScrollZoomSpeed speed);
double speed(SmoothScrollSpeed speed);
double sensitivity(SmoothScrollSmoothness smoothness);

// The modifier's event-flags mask (Command 0x100000, Option 0x80000, Control
// 0x40000, Shift 0x20000) and its order when one is picked from a set (0 to 3).
platform::EventFlags flag(ScrollZoomShortcutModifier modifier);
int sortOrder(ScrollZoomShortcutModifier modifier);

// The member with the lowest sort order, or `fallback` when the set is empty.
ScrollZoomShortcutModifier pickModifier(const ScrollZoomShortcutModifierSet& modifiers,
                                        ScrollZoomShortcutModifier fallback);

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::CmdScrollZoomSpeed> {
  static std::string_view toRaw(CmdScrollZoomSpeed value) { return toString(value); }
  static std::optional<CmdScrollZoomSpeed> fromRaw(std::string_view raw) {
    return cmdScrollZoomSpeedFromString(raw);
  }
};
template <>
struct clikora::json::EnumCoding<clikora::SmoothScrollSpeed> {
  static std::string_view toRaw(SmoothScrollSpeed value) { return toString(value); }
  static std::optional<SmoothScrollSpeed> fromRaw(std::string_view raw) {
    return smoothScrollSpeedFromString(raw);
  }
};
template <>
struct clikora::json::EnumCoding<clikora::SmoothScrollSmoothness> {
  static std::string_view toRaw(SmoothScrollSmoothness value) { return toString(value); }
  static std::optional<SmoothScrollSmoothness> fromRaw(std::string_view raw) {
    return smoothScrollSmoothnessFromString(raw);
  }
};
template <>
struct clikora::json::EnumCoding<clikora::ScrollZoomShortcutModifier> {
  static std::string_view toRaw(ScrollZoomShortcutModifier value) { return toString(value); }
  static std::optional<ScrollZoomShortcutModifier> fromRaw(std::string_view raw) {
    return scrollZoomShortcutModifierFromString(raw);
  }
};
// A modifier set is a JSON array of raw values; repeated names collapse on reading.
template <>
struct clikora::json::Coder<clikora::ScrollZoomShortcutModifierSet> {
  static Value encode(const ScrollZoomShortcutModifierSet& modifiers) {
    Value array = Value::array();
    for (ScrollZoomShortcutModifier modifier : modifiers) array.push_back(encodeAny(modifier));
    return array;
  }
  static ScrollZoomShortcutModifierSet decode(const Value& value) {
    const auto members = decodeArray<ScrollZoomShortcutModifier>(value);
    return {members.begin(), members.end()};
  }
};
