#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The records of the HID++ onboard-profiles feature as a mouse sends them: the
// feature's description, the directory sector that names each profile's sector,
// and the profile sectors with their CRC and lighting effect records. None of
// them talks to a device; every one takes whatever bytes came and refuses what
// does not fit.
namespace clikora::hidpp {

using Bytes = std::vector<std::uint8_t>;

// Sectors a driver will read: at least a profile's fixed layout, at most what a
// mouse keeps.
inline constexpr std::size_t kMinOnboardSectorSize = 255;
inline constexpr std::size_t kMaxOnboardSectorSize = 4096;
inline constexpr std::int64_t kMaxOnboardProfiles = 16;

struct OnboardDescription {
  std::int64_t profileCount = 0;  // at most kMaxOnboardProfiles
  std::int64_t sectorCount = 0;
  std::size_t sectorSize = 0;
  bool operator==(const OnboardDescription&) const = default;
};
// Decodes the description reply (memory model, profile format, macro format,
// profile count, ..., sector count, sector size): none for a layout other than
// memory model 1, profile formats 1 to 5 and macro format 1, for no profiles, or
// for a sector size outside kMinOnboardSectorSize...kMaxOnboardSectorSize.
[[nodiscard]] std::optional<OnboardDescription> onboardDescription(
    std::span<const std::uint8_t> reply);

// Whether a sector's last two bytes hold the CRC of the bytes before them.
[[nodiscard]] bool onboardSectorIntact(std::span<const std::uint8_t> sector);

// The sector a directory names for the profile at `profileIndex` (from 0): none
// past the described profiles or the directory's end, and for an entry that is
// empty (0 or 0xFFFF) or past the described sectors.
[[nodiscard]] std::optional<std::int64_t> onboardProfileSector(
    std::span<const std::uint8_t> directory, std::int64_t profileIndex,
    const OnboardDescription& description);

// A profile sector keeps two copies of each lighting slot's 11-byte effect record.
// The first copy of `slot`, none when the sector is too short for it.
[[nodiscard]] std::optional<Bytes> onboardEffectRecord(std::span<const std::uint8_t> profile,
                                                       std::size_t slot);
// Writes `record` into both copies of `slot`; false, with the sector unchanged, when
// the record is not 11 bytes or the sector is too short for either copy.
bool setOnboardEffectRecord(Bytes& profile, std::span<const std::uint8_t> record, std::size_t slot);

}  // namespace clikora::hidpp
