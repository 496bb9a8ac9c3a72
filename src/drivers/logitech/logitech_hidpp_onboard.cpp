// Onboard profiles: the active profile's sector, read and written in 16-byte
// pieces under a CRC, and the lighting effect records it keeps.
#include <algorithm>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/hidpp_onboard.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

constexpr std::uint16_t kOnboardProfiles = 0x8100;
constexpr std::size_t kPiece = 16;

std::uint8_t high(std::int64_t value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
std::uint8_t low(std::int64_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

// Reads the layout (function 0), the current profile (function 4, byte 1), then the directory in
// sector 0 and the profile's sector, each CRC-checked; any failure gives nullopt, and nothing is
// cached, so each call rereads both sectors.
std::optional<LogitechHIDPPInterface::OnboardProfileContext>
LogitechHIDPPInterface::activeOnboardProfile(std::uint8_t deviceIndex) {
  const auto feature = featureIndex(kOnboardProfiles, deviceIndex);
  if (!feature) return std::nullopt;
  const auto description = call(deviceIndex, *feature, 0);
  if (!description) return std::nullopt;
  const auto layout = hidpp::onboardDescription(*description);
  if (!layout) return std::nullopt;
  const auto current = call(deviceIndex, *feature, 4);
  if (!current) return std::nullopt;
  const std::int64_t currentProfile = (*current)[1];
  const auto directory = readOnboardSector(0, layout->sectorSize, *feature, deviceIndex);
  if (!directory || !hidpp::onboardSectorIntact(*directory)) return std::nullopt;
  // A reported number equal to profileCount cannot be a zero-based index: with 3 profiles, a
  // report of 3 gives index 2, and a one-based report of 0 is held at 0 by the max.
  const bool oneBased =
      currentProfile == layout->profileCount || usesOneBasedProfileIndex(deviceIndex);
  const std::int64_t profileIndex =
      oneBased ? std::max<std::int64_t>(currentProfile - 1, 0) : currentProfile;
  const auto sector = hidpp::onboardProfileSector(*directory, profileIndex, *layout);
  if (!sector) return std::nullopt;
  auto data = readOnboardSector(*sector, layout->sectorSize, *feature, deviceIndex);
  if (!data || !hidpp::onboardSectorIntact(*data)) return std::nullopt;
  return OnboardProfileContext{*feature, profileIndex, *sector, layout->sectorSize,
                               std::move(*data)};
}

// Matched case-insensitively on the device name; a missing name is an empty string and matches
// nothing.
bool LogitechHIDPPInterface::usesOneBasedProfileIndex(std::uint8_t deviceIndex) {
  const std::string name = hidpp::lowercased(deviceName(deviceIndex).value_or(""));
  return name.find("g pro") != std::string::npos || name.find("g502") != std::string::npos ||
         name.find("g604") != std::string::npos;
}

// Zone IDs map to slot 0 or 1: IDs above 1 clamp to 1, negatives to 0, and on the two named models
// zone 0 also uses slot 1.
std::int64_t LogitechHIDPPInterface::onboardLightingSlot(std::int64_t zoneID,
                                                         std::uint8_t deviceIndex) {
  const std::string name = hidpp::lowercased(deviceName(deviceIndex).value_or(""));
  if (zoneID == 0 &&
      (name.find("g502 x plus") != std::string::npos || name.find("g705") != std::string::npos))
    return 1;
  return std::clamp<std::int64_t>(zoneID, 0, 1);
}

// Sizes below one piece are refused. Reads use function 5 with the sector and offset big-endian,
// and the last position is pulled back so it overlaps instead of running past the end: size 40
// reads at 0, 16 and 24. One missing reply fails the whole read, and the first 16 bytes of each
// reply are used.
std::optional<LogitechHIDPPInterface::Bytes> LogitechHIDPPInterface::readOnboardSector(
    std::int64_t sector, std::size_t size, std::uint8_t featureIndexValue,
    std::uint8_t deviceIndex) {
  if (size < kPiece) return std::nullopt;
  Bytes buffer(size, 0);
  for (std::size_t offset = 0; offset < size; offset += kPiece) {
    const std::size_t position = std::min(offset, size - kPiece);
    const auto piece = call(deviceIndex, featureIndexValue, 5,
                            {high(sector), low(sector), high(static_cast<std::int64_t>(position)),
                             low(static_cast<std::int64_t>(position))});
    if (!piece) return std::nullopt;
    std::copy_n(piece->begin(), kPiece, buffer.begin() + static_cast<std::ptrdiff_t>(position));
  }
  return buffer;
}

// data is taken by value so the CRC can be stored in the copy. Its last two bytes get the
// big-endian CRC of the rest. Function 6 opens the write with the sector and length, function 7
// sends pieces padded with 0xFF (size 40 sends 8 data bytes and 8 of 0xFF last), and function 8
// must be acknowledged; any failure stops at once.
bool LogitechHIDPPInterface::writeOnboardSector(Bytes data, std::int64_t sector,
                                                std::uint8_t featureIndexValue,
                                                std::uint8_t deviceIndex) {
  if (data.size() < 2) return false;
  const std::uint16_t crc = hidpp::onboardCRC(std::span(data).first(data.size() - 2));
  data[data.size() - 2] = high(crc);
  data[data.size() - 1] = low(crc);
  const auto length = static_cast<std::int64_t>(data.size());
  if (!call(deviceIndex, featureIndexValue, 6,
            {high(sector), low(sector), 0, 0, high(length), low(length)}))
    return false;
  for (std::size_t offset = 0; offset < data.size(); offset += kPiece) {
    Bytes piece(kPiece, 0xFF);
    const std::size_t count = std::min(kPiece, data.size() - offset);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, piece.begin());
    if (!call(deviceIndex, featureIndexValue, 7, piece)) return false;
  }
  return call(deviceIndex, featureIndexValue, 8).has_value();
}

bool LogitechHIDPPInterface::setOnboardLighting(const Bytes& record, std::int64_t zoneID,
                                                std::uint8_t deviceIndex) {
  // The sector is reread here, so the patch lands on the device's current data.
  if (record.size() != hidpp::kEffectRecordLength) return false;
  auto profile = activeOnboardProfile(deviceIndex);
  if (!profile) return false;
  const auto slot = static_cast<std::size_t>(onboardLightingSlot(zoneID, deviceIndex));
  if (!hidpp::setOnboardEffectRecord(profile->data, record, slot)) return false;
  // Mode is switched (function 1 with 1) only when the read says it is not 1; a failed mode read
  // skips the switch.
  if (const auto mode = call(deviceIndex, profile->featureIndex, 2); mode && (*mode)[0] != 1)
    if (!call(deviceIndex, profile->featureIndex, 1, {1})) return false;
  if (!writeOnboardSector(profile->data, profile->sector, profile->featureIndex, deviceIndex))
    return false;
  // Function 3 gets the profile number as profileIndex plus one, whichever indexing was detected.
  return call(deviceIndex, profile->featureIndex, 3,
              {0, static_cast<std::uint8_t>(profile->profileIndex + 1)})
      .has_value();
}

// Each record is prefixed with the zone ID, the shape the live read returns, so
// hidpp::lightingZone decodes both; zones without a record are skipped, and two zones sharing a
// slot get the same record.
std::optional<std::vector<MouseLightingZone>> LogitechHIDPPInterface::onboardLightingZones(
    const std::vector<hidpp::LightingZoneMetadata>& metadata, std::uint8_t deviceIndex) {
  const auto profile = activeOnboardProfile(deviceIndex);
  if (!profile) return std::nullopt;
  std::vector<MouseLightingZone> zones;
  for (const auto& entry : metadata) {
    const auto slot = static_cast<std::size_t>(onboardLightingSlot(entry.id, deviceIndex));
    const auto effect = hidpp::onboardEffectRecord(profile->data, slot);
    if (!effect) continue;
    // Sized once and filled in place: GCC 12 misreads an insert into a one-byte vector.
    Bytes record(1 + hidpp::kEffectRecordLength);
    record[0] = static_cast<std::uint8_t>(entry.id);
    std::copy(effect->begin(), effect->end(), record.begin() + 1);
    zones.push_back(hidpp::lightingZone(record, entry, hidpp::defaultLightingZone(entry)));
  }
  return zones;
}

}  // namespace clikora
