#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/mouse_lighting.hpp"

// The lighting vocabulary of the HID++ colour-effects feature and of the effect
// records kept in onboard profiles, in the driver model's lighting values.
namespace clikora::hidpp {

using Bytes = std::vector<std::uint8_t>;

// One usable lighting zone as the device describes it.
struct LightingZoneMetadata {
  std::int64_t id = 0;  // zone index 0...15
  std::string name;
  std::vector<MouseLightingEffect> supportedEffects;          // off, solid, cycle, breathing order
  std::map<MouseLightingEffect, std::int64_t> effectIndexes;  // effect slot 0...31
  bool supportsColor = false;
  bool canRead = false;
  bool operator==(const LightingZoneMetadata&) const = default;
};

inline constexpr std::size_t kEffectRecordLength = 11;
inline constexpr std::size_t kZoneRecordLength = 12;

// The effect a HID++ effect number stands for (0 off, 1 solid, 3 cycle, 10 breathing).
std::optional<MouseLightingEffect> lightingEffect(std::int64_t number);
// The name shown for a zone from its location code, index and the device's zone count.
std::string lightingZoneName(std::int64_t location, std::int64_t index, std::int64_t count);
// White, solid when offered, full brightness, two-second period.
MouseLightingZone defaultLightingZone(const LightingZoneMetadata& metadata);
// Decodes a 12-byte zone record (zone index, effect number, ten parameters); an
// effect the zone does not offer leaves the fallback as it is.
MouseLightingZone lightingZone(const Bytes& record, const LightingZoneMetadata& metadata,
                               const MouseLightingZone& fallback);

// What a zone write sends: the period clamped to 1000...20000 ms, the intensity to
// 1...100 %, white for a zone without colour.
struct EffectWrite {
  Bytes record;  // 11 bytes: effect number and ten parameters
  std::int64_t periodMs = 0;
  std::int64_t intensityPercent = 0;
};
EffectWrite effectRecord(const MouseLightingZone& zone, bool supportsColor);
// The zone as a write leaves it: the period and intensity effectRecord sends.
MouseLightingZone writtenZone(const MouseLightingZone& zone);

// CRC-16/CCITT-FALSE, as onboard-profile sectors carry it in their last two bytes.
std::uint16_t onboardCRC(std::span<const std::uint8_t> bytes);

}  // namespace clikora::hidpp
