// libFuzzer target for the onboard-profile records a Logitech mouse sends back:
// the feature's description, the directory sector and the active profile's
// sector with its lighting effect records. The input is the description reply
// (16 bytes), the current-profile byte, then the directory and the profile
// sector, each as long as the description says. A sector's CRC is put right
// before it is checked, so the fuzzer reaches what lies behind the check; the
// check itself is fuzzed on the bytes as they came.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "drivers/logitech/hidpp_lighting.hpp"
#include "drivers/logitech/hidpp_onboard.hpp"
#include "scripted_hid_device.hpp"

namespace {

using clikora::fuzz::Bytes;
namespace hidpp = clikora::hidpp;

// The sector as the mouse sent it, padded to the described size, with its CRC put right.
Bytes sectorWithCRC(clikora::fuzz::InputReader& input, std::size_t size) {
  Bytes sector = input.take(size);
  (void)hidpp::onboardSectorIntact(sector);
  sector.resize(size, 0xFF);
  const std::uint16_t crc = hidpp::onboardCRC(std::span(sector).first(size - 2));
  sector[size - 2] = static_cast<std::uint8_t>(crc >> 8);
  sector[size - 1] = static_cast<std::uint8_t>(crc & 0xFF);
  if (!hidpp::onboardSectorIntact(sector)) std::abort();
  return sector;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clikora::fuzz::InputReader input(std::span(data, size));
  const auto description = hidpp::onboardDescription(input.take(16));
  if (!description) return 0;
  if (description->sectorSize < hidpp::kMinOnboardSectorSize ||
      description->sectorSize > hidpp::kMaxOnboardSectorSize ||
      description->profileCount > hidpp::kMaxOnboardProfiles)
    std::abort();
  const std::int64_t profileIndex = input.byte();
  const Bytes directory = sectorWithCRC(input, description->sectorSize);
  const auto sector = hidpp::onboardProfileSector(directory, profileIndex, *description);
  if (sector && (*sector <= 0 || *sector > description->sectorCount)) std::abort();

  Bytes profile = sectorWithCRC(input, description->sectorSize);
  hidpp::LightingZoneMetadata metadata;
  metadata.supportedEffects = {
      clikora::MouseLightingEffect::off, clikora::MouseLightingEffect::solid,
      clikora::MouseLightingEffect::cycle, clikora::MouseLightingEffect::breathing};
  metadata.supportsColor = true;
  for (std::size_t slot = 0; slot < 2; ++slot) {
    const auto effect = hidpp::onboardEffectRecord(profile, slot);
    if (!effect) continue;
    Bytes record{static_cast<std::uint8_t>(slot)};
    record.insert(record.end(), effect->begin(), effect->end());
    (void)hidpp::lightingZone(record, metadata, hidpp::defaultLightingZone(metadata));
    // What a write leaves is read back as written.
    const Bytes written(hidpp::kEffectRecordLength, static_cast<std::uint8_t>(0xA0 + slot));
    if (!hidpp::setOnboardEffectRecord(profile, written, slot)) std::abort();
    if (hidpp::onboardEffectRecord(profile, slot) != written) std::abort();
  }
  return 0;
}
