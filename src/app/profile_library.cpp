/*
 * Builds the mouse profile list the model starts from, and picks names no other profile uses.
 * load() asks SettingsStore for the stored list. If that list is empty, it makes one profile from
 * the older flat settings; otherwise it runs the list through repaired() and then picks the active
 * identifier. The result is written back, so the store holds what the model starts from.
 * uniqueName() works on any list it is given and does not touch the store.
 */
#include "app/profile_library.hpp"

#include <algorithm>
#include <set>

#include "settings/config.hpp"
#include "settings/settings_store.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {

std::vector<MouseProfile> ProfileLibrary::repaired(std::vector<MouseProfile> profiles) {
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    MouseProfile& profile = profiles[index];
    profile.name = sanitizedName(profile.name);
    if (profile.name.empty()) {
      // The first profile gets the default name and any other gets its 1-based position, so a
      // blank name at index 2 becomes "Mouse 3".
      profile.name = index == 0 ? std::string(Config::defaultMouseProfileName)
                                : "Mouse " + std::to_string(index + 1);
    }
    profile.settings = profile.settings.normalized();
  }
  return profiles;
}

LoadedMouseProfiles ProfileLibrary::load(platform::UserDefaults& defaults, bool legacyLaunchAtLogin,
                                         Date now) {
  std::vector<MouseProfile> stored = SettingsStore::loadMouseProfiles(defaults, now);
  LoadedMouseProfiles loaded;
  if (stored.empty()) {
    MouseProfile first{Uuid::random(), std::string(Config::defaultMouseProfileName),
                       std::string(MouseProfile::defaultIconName),
                       MouseProfileSettings::legacy(legacyLaunchAtLogin, defaults)};
    loaded.activeID = first.id;
    loaded.profiles.push_back(std::move(first));
  } else {
    loaded.profiles = repaired(std::move(stored));
    // front() has an element: stored was not empty, and repaired() keeps every entry. The first
    // profile stays active unless the stored text parses to an identifier that is in the list.
    loaded.activeID = loaded.profiles.front().id;
    if (const auto text = defaults.stringValue(Config::activeMouseProfileIDKey)) {
      if (const auto id = Uuid::parse(*text)) {
        const bool listed = std::any_of(loaded.profiles.begin(), loaded.profiles.end(),
                                        [&](const MouseProfile& p) { return p.id == *id; });
        if (listed) loaded.activeID = *id;
      }
    }
  }
  // Written back even when nothing changed, so a repaired or newly built list and its active
  // identifier are what the next launch reads.
  SettingsStore::storeMouseProfiles(defaults, loaded.profiles);
  defaults.setString(Config::activeMouseProfileIDKey, loaded.activeID.toString());
  return loaded;
}

std::string ProfileLibrary::uniqueName(const std::vector<MouseProfile>& profiles,
                                       std::string_view proposedName,
                                       std::optional<Uuid> excluding) {
  std::string base = sanitizedName(proposedName);
  if (base.empty()) base = "Mouse";
  std::set<std::string, std::less<>> taken;
  for (const MouseProfile& profile : profiles) {
    // Leaving out the excluded profile means renaming a profile to its own current name gives that
    // name back instead of "Name 2".
    if (!excluding || profile.id != *excluding) taken.insert(profile.name);
  }
  if (!taken.contains(base)) return base;
  // More candidates than names cannot all be taken, so this ends. The base gives
  // way to the number so that the numbered name stays within the limit.
  for (std::size_t number = 2;; ++number) {
    const std::string suffix = " " + std::to_string(number);
    // The suffix is ASCII, so its byte size is also its grapheme count. Trimming stops a cut that
    // ends at a space from giving two spaces before the number. With "Mouse" and "Mouse 2" taken,
    // number 2 is rejected and "Mouse 3" is returned.
    std::string candidate =
        trimmedWhitespaceAndNewlines(graphemePrefix(base, maxNameGraphemes - suffix.size())) +
        suffix;
    if (!taken.contains(candidate)) return candidate;
  }
}

}  // namespace clikora
