// RGB lighting over the colour-effects feature: zone discovery (once per device
// index), zone read-back and zone writes, falling back to the active onboard
// profile when the device refuses the direct write.
#include <algorithm>
#include <set>

#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

// Feature IDs are only looked up through featureIndex, and every request goes to the per-device
// index it returns; a missing feature ends each method early.
constexpr std::uint16_t kColorEffects = 0x8070;
constexpr std::uint16_t kOnboardProfiles = 0x8100;
// Caps on the counts the mouse reports, so a bad count byte cannot cost hundreds of requests: a
// reply claiming 40 zones probes only zones 0 to 15.
constexpr std::uint8_t kMaxZones = 16;
constexpr std::uint8_t kMaxEffectSlots = 32;

}  // namespace

// Results are cached per device index under metricsMutex_, but discovery runs without the lock so
// requests never hold it; a finished discovery is cached even when it found no zones, while an
// early failure (no feature, no info reply) is not cached and is retried next call.
std::vector<hidpp::LightingZoneMetadata> LogitechHIDPPInterface::lightingMetadata(
    std::uint8_t deviceIndex) {
  {
    std::lock_guard lock(metricsMutex_);
    if (const auto it = lightingMetadataByDevice_.find(deviceIndex);
        it != lightingMetadataByDevice_.end())
      return it->second;
  }
  const auto feature = featureIndex(kColorEffects, deviceIndex);
  if (!feature) return {};
  const auto info = call(deviceIndex, *feature, 0);
  if (!info) return {};
  const std::uint8_t zoneCount = std::min((*info)[0], kMaxZones);
  // Capability bits come big-endian from bytes 3 and 4: bytes 0x00, 0x01 give 1, so colour is
  // supported (0x08 clear) and zones can be read back (0x01 set, 0x02 clear).
  const int capabilities = (*info)[3] * 256 + (*info)[4];
  const bool supportsColor = (capabilities & 0x08) == 0;
  const bool canRead = (capabilities & 0x01) != 0 && (capabilities & 0x02) == 0;

  // A request without an answer ends the discovery with nothing kept: a mouse
  // that went quiet half-way would otherwise keep a partial zone list for good,
  // and each further zone would cost another time-out. Refused zones and effect
  // slots (error replies) are skipped.
  std::vector<hidpp::LightingZoneMetadata> zones;
  for (std::uint8_t zone = 0; zone < zoneCount; ++zone) {
    const auto zoneInfo = call(deviceIndex, *feature, 1, {zone});
    if (!zoneInfo && lastCallTimedOut()) return {};
    if (!zoneInfo) continue;
    // Location is big-endian from bytes 1 and 2 and only feeds the zone name.
    const std::int64_t location = (*zoneInfo)[1] * 256 + (*zoneInfo)[2];
    const std::uint8_t effectCount = std::min((*zoneInfo)[3], kMaxEffectSlots);
    hidpp::LightingZoneMetadata metadata;
    for (std::uint8_t slot = 0; slot < effectCount; ++slot) {
      const auto effectInfo = call(deviceIndex, *feature, 2, {zone, slot});
      if (!effectInfo && lastCallTimedOut()) return {};
      if (!effectInfo) continue;
      // Effect IDs no known effect maps to are ignored; if one effect appears in two slots, the
      // later slot wins.
      if (const auto effect = hidpp::lightingEffect((*effectInfo)[2] * 256 + (*effectInfo)[3]))
        metadata.effectIndexes[*effect] = slot;
    }
    // A zone with no recognised effect is dropped, so kept IDs can have gaps, e.g. zones 0 and 2.
    if (metadata.effectIndexes.empty()) continue;
    // supportedEffects follows the order of kAllMouseLightingEffects, not the slot order.
    for (const auto effect : kAllMouseLightingEffects)
      if (metadata.effectIndexes.contains(effect)) metadata.supportedEffects.push_back(effect);
    metadata.id = zone;
    metadata.name = hidpp::lightingZoneName(location, zone, zoneCount);
    metadata.supportsColor = supportsColor;
    metadata.canRead = canRead;
    zones.push_back(std::move(metadata));
  }
  std::lock_guard lock(metricsMutex_);
  lightingMetadataByDevice_[deviceIndex] = zones;
  return zones;
}

// Each zone starts from the cached zone, else the onboard profile record, else defaults, and is
// then overlaid with a live read when the zone is readable.
std::optional<std::vector<MouseLightingZone>> LogitechHIDPPInterface::lightingZones(
    std::uint8_t deviceIndex) {
  const auto metadata = lightingMetadata(deviceIndex);
  if (metadata.empty()) return std::nullopt;
  std::map<std::int64_t, MouseLightingZone> known;
  {
    std::lock_guard lock(metricsMutex_);
    if (const auto it = lightingZonesByDevice_.find(deviceIndex);
        it != lightingZonesByDevice_.end())
      known = it->second;
  }
  // The onboard sector is only read while nothing is cached for this device, since it costs two
  // full sector reads.
  if (known.empty())
    if (const auto onboard = onboardLightingZones(metadata, deviceIndex))
      for (const auto& zone : *onboard) known[zone.id] = zone;

  std::vector<MouseLightingZone> zones;
  for (const auto& entry : metadata) {
    const auto found = known.find(entry.id);
    const MouseLightingZone base =
        found != known.end() ? found->second : hidpp::defaultLightingZone(entry);
    MouseLightingZone zone = base;
    // A live record is accepted only when its first byte echoes the zone ID; otherwise the base is
    // kept.
    if (entry.canRead)
      if (const auto feature = featureIndex(kColorEffects, deviceIndex))
        if (const auto record =
                call(deviceIndex, *feature, 14, {static_cast<std::uint8_t>(entry.id)});
            record && (*record)[0] == entry.id)
          zone = hidpp::lightingZone(*record, entry, base);
    zones.push_back(std::move(zone));
  }
  // The cache is replaced, not merged, so zones missing from the metadata drop out.
  std::map<std::int64_t, MouseLightingZone> byID;
  for (const auto& zone : zones) byID[zone.id] = zone;
  std::lock_guard lock(metricsMutex_);
  lightingZonesByDevice_[deviceIndex] = std::move(byID);
  return zones;
}

// Needs a zone ID and effect that discovery found; three request layouts are tried in order, the
// first acknowledged one wins, and the onboard profile is patched only if all are refused.
bool LogitechHIDPPInterface::setLighting(const MouseLightingZone& zone) {
  const auto deviceIndex = resolvedDeviceIndex();
  if (!deviceIndex) return false;
  const auto metadata = lightingMetadata(*deviceIndex);
  const auto entry = std::find_if(metadata.begin(), metadata.end(),
                                  [&](const auto& candidate) { return candidate.id == zone.id; });
  if (entry == metadata.end()) return false;
  const auto effectIndex = entry->effectIndexes.find(zone.effect);
  if (effectIndex == entry->effectIndexes.end()) return false;
  const auto feature = featureIndex(kColorEffects, *deviceIndex);
  if (!feature) return false;

  const auto write = hidpp::effectRecord(zone, entry->supportsColor);
  const auto& p = write.record;
  const auto zoneByte = static_cast<std::uint8_t>(zone.id);
  // Sent before every write; its reply is ignored and does not stop the attempts.
  call(*deviceIndex, *feature, 8, {1});
  Bytes withIndex{zoneByte, static_cast<std::uint8_t>(effectIndex->second)};
  // The record's first byte is replaced by the effect slot: zone 2, slot 5, record [e, a, b] gives
  // [2, 5, a, b].
  withIndex.insert(withIndex.end(), p.begin() + 1, p.end());
  Bytes withEffect{zoneByte};
  withEffect.insert(withEffect.end(), p.begin(), p.end());
  Bytes persistent = withEffect;
  persistent.push_back(1);
  bool ok = false;
  for (const auto& parameters : {withIndex, withEffect, persistent})
    if (call(*deviceIndex, *feature, 3, parameters)) {
      ok = true;
      break;
    }
  if (!ok && featureIndex(kOnboardProfiles, *deviceIndex))
    ok = setOnboardLighting(p, zone.id, *deviceIndex);
  if (!ok) return false;

  std::lock_guard lock(metricsMutex_);
  // This also creates the device's cache entry, so a later lightingZones skips the onboard read.
  lightingZonesByDevice_[*deviceIndex][zone.id] = writtenLightingZone(zone);
  return true;
}

MouseLightingZone LogitechHIDPPInterface::writtenLightingZone(const MouseLightingZone& zone) const {
  return hidpp::writtenZone(zone);
}

}  // namespace clikora
