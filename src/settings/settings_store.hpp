#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.hpp"
#include "settings/mouse_activity.hpp"
#include "settings/mouse_profile.hpp"

namespace clikora {

namespace platform {
class UserDefaults;
}

// Reading and writing the stored profile list ("mouseProfiles") and activity
// statistics ("mouseActivityStats"). Stored bytes that cannot be read are copied,
// as they were, to a backup key (platform::unreadableValueKey) before they are
// replaced, so nothing the user had is destroyed and each is kept only once.
struct SettingsStore {
  SettingsStore() = delete;

  // Backup keys are these prefixes followed by the ISO 8601 time of the backup.
  static constexpr std::string_view mouseProfilesBackupKeyPrefix = "mouseProfiles.unreadable.";
  static constexpr std::string_view mouseActivityStatsKey = "mouseActivityStats";
  static constexpr std::string_view mouseActivityStatsBackupKeyPrefix =
      "mouseActivityStats.unreadable.";

  // JSON text of a whole profile list or statistics value. Encoding fails (none)
  // for a number that JSON cannot carry (NaN or an infinity); decoding fails for
  // any malformed, mistyped or incomplete document, never partly.
  static std::optional<std::string> encodeMouseProfiles(const std::vector<MouseProfile>& profiles);
  static std::optional<std::vector<MouseProfile>> decodeMouseProfiles(std::string_view text);
  // The profiles of a list text that each read on their own, in list order, for
  // a list that cannot be read as a whole; the others are left out. None when
  // the text is not an array.
  static std::vector<MouseProfile> readableMouseProfiles(std::string_view text);
  static std::optional<std::string> encodeMouseActivityStats(const MouseActivityStats& stats);
  static std::optional<MouseActivityStats> decodeMouseActivityStats(std::string_view text);

  // The stored profile list; empty when none is stored or when it reads as an
  // empty array. A list that cannot be read as a whole is first kept, as it was,
  // under a backup key stamped with `now`; then the profiles of it that can be
  // read on their own are returned (readableMouseProfiles), none when it is not
  // data or no profile reads.
  static std::vector<MouseProfile> loadMouseProfiles(platform::UserDefaults& defaults, Date now);
  // Writes the list only when it encodes; otherwise the stored list stays. Returns
  // whether it was written.
  static bool storeMouseProfiles(platform::UserDefaults& defaults,
                                 const std::vector<MouseProfile>& profiles);

  // The stored statistics; empty when none are stored or when they cannot be
  // read, in which case the stored value is kept under a backup key and empty
  // statistics are stored in its place.
  static MouseActivityStats loadMouseActivityStats(platform::UserDefaults& defaults, Date now);
  static bool storeMouseActivityStats(platform::UserDefaults& defaults,
                                      const MouseActivityStats& stats);
};

}  // namespace clikora
