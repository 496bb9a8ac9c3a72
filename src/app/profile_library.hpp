#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.hpp"
#include "base/uuid.hpp"
#include "platform/user_defaults.hpp"
#include "settings/mouse_profile.hpp"

namespace clikora {

// The stored profile list as the model starts from it.
struct LoadedMouseProfiles {
  std::vector<MouseProfile> profiles;
  Uuid activeID;
};

// Rules for the list of profiles that do not need the model: loading with repair
// or migration, and picking names no other profile has.
struct ProfileLibrary {
  ProfileLibrary() = delete;

  // Reads "mouseProfiles" and "activeMouseProfileID", repairs each profile (names
  // sanitized, blank ones become "Default" or "Mouse <n>", settings normalized) or, when no usable
  // list is stored, builds one "Default" profile from the older flat settings; then
  // stores the list and the active identifier back.
  static LoadedMouseProfiles load(platform::UserDefaults& defaults, bool legacyLaunchAtLogin,
                                  Date now);

  // The profiles with names sanitized (blank ones replaced by position) and settings
  // normalized; identifiers and icon names stay.
  static std::vector<MouseProfile> repaired(std::vector<MouseProfile> profiles);

  // The sanitized proposal ("Mouse" when blank) if no other profile has it, else
  // that text with " 2", " 3", ... whichever is free first, the text shortened so
  // that the numbered name stays within the name limit. Names compare exactly;
  // the profile `excluding` names is left out.
  static std::string uniqueName(const std::vector<MouseProfile>& profiles,
                                std::string_view proposedName,
                                std::optional<Uuid> excluding = std::nullopt);
};

}  // namespace clikora
