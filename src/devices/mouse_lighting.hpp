#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace clikora {

// One RGB colour of a lighting effect.
struct MouseLightingColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const MouseLightingColor&) const = default;
};

// The effect a lighting zone shows. Raw values "off", "solid", "cycle", "breathing".
enum class MouseLightingEffect { off, solid, cycle, breathing };

inline constexpr std::array<MouseLightingEffect, 4> kAllMouseLightingEffects = {
    MouseLightingEffect::off, MouseLightingEffect::solid, MouseLightingEffect::cycle,
    MouseLightingEffect::breathing};

// The raw value, which is also the effect's identity.
std::string_view toString(MouseLightingEffect effect);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<MouseLightingEffect> mouseLightingEffectFromString(std::string_view raw);
std::string_view title(MouseLightingEffect effect);
// Whether the effect shows the zone's colour, applies its brightness, applies its period.
bool usesColor(MouseLightingEffect effect);
bool supportsIntensity(MouseLightingEffect effect);
bool supportsDuration(MouseLightingEffect effect);

// One lighting zone of a mouse and the effect it shows. The first four fields
// describe the zone; the last four are what a lighting write changes. The drivers
// decide which brightness and period ranges they accept.
struct MouseLightingZone {
  std::int64_t id = 0;
  std::string name;
  std::vector<MouseLightingEffect> supportedEffects;
  bool supportsColor = false;
  MouseLightingEffect effect = MouseLightingEffect::off;
  MouseLightingColor color;
  std::int64_t intensityPercent = 0;
  std::int64_t durationMs = 0;
  bool operator==(const MouseLightingZone&) const = default;
};

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::MouseLightingEffect> {
  static std::string_view toRaw(MouseLightingEffect effect) { return toString(effect); }
  static std::optional<MouseLightingEffect> fromRaw(std::string_view raw) {
    return mouseLightingEffectFromString(raw);
  }
};
