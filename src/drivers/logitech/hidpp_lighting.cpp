/*
 * Translates between the driver's lighting zones and HID++ bytes. lightingEffect and
 * lightingZoneName turn device codes into effects and names, lightingZone decodes a zone record
 * read from the device against the zone's metadata and a fallback, and effectRecord encodes a zone
 * into the record a write sends. Each parameter sits one byte later in the read record than in the
 * written one, because the read record starts with the zone index. writtenZone reruns effectRecord
 * to report the clamped values a write applies, and onboardCRC checksums onboard-profile sectors.
 */
#include "drivers/logitech/hidpp_lighting.hpp"

#include <algorithm>

namespace clikora::hidpp {

namespace {

// Default colour of a new zone, and the colour sent for any zone without colour support.
constexpr MouseLightingColor kWhite{255, 255, 255};

// Big-endian split of a 16-bit value: 2000 (0x07D0) gives high 0x07 and low 0xD0.
std::uint8_t high(std::int64_t value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
std::uint8_t low(std::int64_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

bool offers(const LightingZoneMetadata& metadata, MouseLightingEffect effect) {
  return std::find(metadata.supportedEffects.begin(), metadata.supportedEffects.end(), effect) !=
         metadata.supportedEffects.end();
}

}  // namespace

// Numbers 2, 4 to 9 and above 10 have no effect here, so lightingZone treats them as unreadable.
std::optional<MouseLightingEffect> lightingEffect(std::int64_t number) {
  switch (number) {
    case 0:
      return MouseLightingEffect::off;
    case 1:
      return MouseLightingEffect::solid;
    case 3:
      return MouseLightingEffect::cycle;
    case 10:
      return MouseLightingEffect::breathing;
    default:
      return std::nullopt;
  }
}

std::string lightingZoneName(std::int64_t location, std::int64_t index, std::int64_t count) {
  // A single zone is named "Lighting" whatever its location code.
  if (count == 1) return "Lighting";
  switch (location) {
    case 1:
      return "Primary";
    case 2:
      return "Logo";
    case 3:
      return "Left";
    case 4:
      return "Right";
    case 5:
      return "Combined";
    default:
      break;
  }
  // Locations 6 to 11 map to zones 1 to 6, so location 8 gives "Zone 3". Any other code falls back
  // to the index counted from 1, so index 0 gives "Zone 1".
  if (location >= 6 && location <= 11) return "Zone " + std::to_string(location - 5);
  return "Zone " + std::to_string(index + 1);
}

MouseLightingZone defaultLightingZone(const LightingZoneMetadata& metadata) {
  // Uses solid when the zone offers it, otherwise the zone's first listed effect.
  const auto effect = offers(metadata, MouseLightingEffect::solid)
                          ? MouseLightingEffect::solid
                          : metadata.supportedEffects.front();
  return MouseLightingZone{
      metadata.id, metadata.name, metadata.supportedEffects, metadata.supportsColor, effect, kWhite,
      100,         2000};
}

MouseLightingZone lightingZone(const Bytes& record, const LightingZoneMetadata& metadata,
                               const MouseLightingZone& fallback) {
  // A record too short for its ten parameters leaves the fallback untouched.
  if (record.size() < kZoneRecordLength) return fallback;
  const auto effect = lightingEffect(record[1]);
  if (!effect || !offers(metadata, *effect)) return fallback;
  // Off and cycle carry no colour, so the fallback's colour is kept for them.
  MouseLightingColor color = fallback.color;
  if (*effect == MouseLightingEffect::solid || *effect == MouseLightingEffect::breathing)
    color = {record[2], record[3], record[4]};
  std::int64_t period = fallback.durationMs;
  std::int64_t intensity = 100;
  if (*effect == MouseLightingEffect::cycle) {
    // Big-endian period: 0x07 0xD0 gives 2000 ms.
    period = record[7] * 256 + record[8];
    // An intensity byte of 0 stands for 100 %, the same encoding effectRecord writes.
    intensity = record[9] == 0 ? 100 : record[9];
  } else if (*effect == MouseLightingEffect::breathing) {
    period = record[5] * 256 + record[6];
    intensity = record[8] == 0 ? 100 : record[8];
  }
  return MouseLightingZone{metadata.id,
                           metadata.name,
                           metadata.supportedEffects,
                           metadata.supportsColor,
                           *effect,
                           color,
                           std::clamp<std::int64_t>(intensity, 1, 100),
                           period < 1 ? fallback.durationMs : period};
}

EffectWrite effectRecord(const MouseLightingZone& zone, bool supportsColor) {
  EffectWrite write;
  // Clamps the period: 500 ms is sent as 1000, and 30000 ms as 20000.
  write.periodMs = std::clamp<std::int64_t>(zone.durationMs, 1000, 20000);
  write.intensityPercent = std::clamp<std::int64_t>(zone.intensityPercent, 1, 100);
  // Full intensity goes out as 0, so lightingZone reads it back as 100.
  const auto intensityByte =
      static_cast<std::uint8_t>(write.intensityPercent == 100 ? 0 : write.intensityPercent);
  const MouseLightingColor color = supportsColor ? zone.color : kWhite;
  Bytes& p = write.record;
  // Zero-filling keeps the off record all zeros and leaves every unused parameter at 0.
  p.assign(kEffectRecordLength, 0);
  switch (zone.effect) {
    case MouseLightingEffect::off:
      break;
    case MouseLightingEffect::solid:
      p[0] = 0x01;
      p[1] = color.red;
      p[2] = color.green;
      p[3] = color.blue;
      break;
    case MouseLightingEffect::cycle:
      p[0] = 0x03;
      p[6] = high(write.periodMs);
      p[7] = low(write.periodMs);
      p[8] = intensityByte;
      break;
    case MouseLightingEffect::breathing:
      p[0] = 0x0A;
      p[1] = color.red;
      p[2] = color.green;
      p[3] = color.blue;
      p[4] = high(write.periodMs);
      p[5] = low(write.periodMs);
      p[7] = intensityByte;
      break;
  }
  return write;
}

// Only the intensity and duration are replaced. The zone's colour stays as given even when the
// record sent white.
MouseLightingZone writtenZone(const MouseLightingZone& zone) {
  const auto write = effectRecord(zone, zone.supportsColor);
  MouseLightingZone written = zone;
  written.intensityPercent = write.intensityPercent;
  written.durationMs = write.periodMs;
  return written;
}

// Processes one byte at a time, most significant bit first, without a lookup table. It starts at
// 0xFFFF with no final XOR, so empty input yields 0xFFFF.
std::uint16_t onboardCRC(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    auto x = static_cast<std::uint16_t>(((crc >> 8) ^ byte) & 0xFF);
    x = static_cast<std::uint16_t>(x ^ (x >> 4));
    crc = static_cast<std::uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
  }
  return crc;
}

}  // namespace clikora::hidpp
