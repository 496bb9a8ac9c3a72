/*
 * Parses onboard-profile data without touching a device. onboardDescription checks the feature's
 * description reply and yields the profile count, sector count and sector size.
 * onboardProfileSector needs that description to look up a profile's sector in the directory
 * within those limits. onboardSectorIntact checks a sector's trailing CRC, and the effect-record
 * pair reads and writes lighting records at fixed offsets inside a profile sector.
 */
#include "drivers/logitech/hidpp_onboard.hpp"

#include <algorithm>

#include "drivers/logitech/hidpp_lighting.hpp"

namespace clikora::hidpp {

namespace {

// The description reply must reach byte 8, which holds the low byte of the sector size.
constexpr std::size_t kDescriptionLength = 9;
// Only the first two bytes of each directory entry, a big-endian sector number, are read.
constexpr std::size_t kDirectoryEntryLength = 4;
constexpr std::size_t kFirstLightingRecord = 208;
// Slot 0's copies span bytes 208 to 218 and 230 to 240, and slot 1's span 219 to 229 and 241 to
// 251.
constexpr std::size_t kSecondLightingRecord = 230;

std::size_t firstCopy(std::size_t slot) {
  return kFirstLightingRecord + kEffectRecordLength * slot;
}
std::size_t secondCopy(std::size_t slot) {
  return kSecondLightingRecord + kEffectRecordLength * slot;
}

}  // namespace

std::optional<OnboardDescription> onboardDescription(std::span<const std::uint8_t> reply) {
  if (reply.size() < kDescriptionLength) return std::nullopt;
  const auto& d = reply;
  if (d[0] != 1 || d[1] < 1 || d[1] > 5 || d[2] != 1) return std::nullopt;
  OnboardDescription description;
  // A count above the cap is cut, so 20 becomes 16. Bytes 4 and 5 are not read.
  description.profileCount = std::min<std::int64_t>(d[3], kMaxOnboardProfiles);
  description.sectorCount = d[6];
  // Big-endian size: 0x01 0x00 gives 256, which falls within the accepted range.
  description.sectorSize = static_cast<std::size_t>(d[7] * 256 + d[8]);
  if (description.profileCount <= 0 || description.sectorSize < kMinOnboardSectorSize ||
      description.sectorSize > kMaxOnboardSectorSize)
    return std::nullopt;
  return description;
}

bool onboardSectorIntact(std::span<const std::uint8_t> sector) {
  if (sector.size() < 2) return false;
  // The stored CRC is big-endian in the sector's last two bytes.
  const auto stored = static_cast<std::uint16_t>(sector[sector.size() - 2] << 8 | sector.back());
  return onboardCRC(sector.first(sector.size() - 2)) == stored;
}

std::optional<std::int64_t> onboardProfileSector(std::span<const std::uint8_t> directory,
                                                 std::int64_t profileIndex,
                                                 const OnboardDescription& description) {
  if (profileIndex < 0 || profileIndex >= description.profileCount) return std::nullopt;
  // Profile 2's entry starts at byte 8.
  const auto entry = static_cast<std::size_t>(profileIndex) * kDirectoryEntryLength;
  // Both bytes of the sector number must lie inside the directory.
  if (entry + 1 >= directory.size()) return std::nullopt;
  const std::int64_t sector = directory[entry] * 256 + directory[entry + 1];
  // A sector number past the described count is refused, like an empty entry.
  if (sector <= 0 || sector == 0xFFFF || sector > description.sectorCount) return std::nullopt;
  return sector;
}

std::optional<Bytes> onboardEffectRecord(std::span<const std::uint8_t> profile, std::size_t slot) {
  const std::size_t at = firstCopy(slot);
  if (profile.size() < at + kEffectRecordLength) return std::nullopt;
  const auto record = profile.subspan(at, kEffectRecordLength);
  return Bytes(record.begin(), record.end());
}

bool setOnboardEffectRecord(Bytes& profile, std::span<const std::uint8_t> record,
                            std::size_t slot) {
  if (record.size() != kEffectRecordLength) return false;
  const std::size_t first = firstCopy(slot);
  const std::size_t second = secondCopy(slot);
  // Both copies are bounds-checked before either is written, so a failure never leaves one copy
  // changed.
  if (profile.size() < first + kEffectRecordLength || profile.size() < second + kEffectRecordLength)
    return false;
  std::copy(record.begin(), record.end(), profile.begin() + static_cast<std::ptrdiff_t>(first));
  std::copy(record.begin(), record.end(), profile.begin() + static_cast<std::ptrdiff_t>(second));
  return true;
}

}  // namespace clikora::hidpp
