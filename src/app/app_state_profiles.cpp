// Profile management: the working copy of the active profile, and adding,
// renaming, re-iconing, deleting and selecting profiles.
#include <algorithm>

#include "app/app_state.hpp"
#include "app/profile_library.hpp"
#include "settings/settings_store.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {

// Linear search of the profile list for the entry whose id equals the active ID. It returns
// nullopt when no entry matches, and every caller below treats that as "do nothing".
std::optional<std::size_t> AppState::activeMouseProfileIndex() const {
  const auto& profiles = *mouseProfiles;
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    if (profiles[index].id == *activeMouseProfileID) return index;
  }
  return std::nullopt;
}

// Null when the active ID matches no profile. Otherwise it points at the entry inside the stored
// list.
const MouseProfile* AppState::activeMouseProfile() const {
  const auto index = activeMouseProfileIndex();
  return index ? &mouseProfiles->at(*index) : nullptr;
}

// When no profile matches, the configured default name is returned, so callers always get a
// displayable name.
std::string AppState::activeMouseProfileName() const {
  if (const MouseProfile* active = activeMouseProfile()) return active->name;
  return std::string(Config::defaultMouseProfileName);
}

Uuid AppState::addMouseProfile() {
  // Recording is stopped first because each detected press appends to targetedButtons, the working
  // copy that the new profile's settings are about to replace.
  stopButtonDetectionIfNeeded();
  const Uuid id = Uuid::random();
  // The number is the current count plus one: with two profiles this proposes "Mouse 3", which
  // uniqueName may still change if that name is taken.
  const std::string proposed = "Mouse " + std::to_string(mouseProfiles->size() + 1);
  MouseProfile profile{id, ProfileLibrary::uniqueName(mouseProfiles, proposed),
                       std::string(MouseProfile::defaultIconName),
                       MouseProfileSettings::defaults()};
  // The settings are copied out before the profile is moved into the list, since `profile` is
  // moved-from after push_back.
  const MouseProfileSettings settings = profile.settings;
  // Like every mutation in this file, this edits a copy of the list and assigns it back in one
  // step.
  std::vector<MouseProfile> profiles = mouseProfiles;
  profiles.push_back(std::move(profile));
  mouseProfiles = std::move(profiles);
  // The list and the new active ID are both saved before the working fields are loaded from the
  // new profile.
  activeMouseProfileID = id;
  saveMouseProfiles();
  saveActiveMouseProfileID();
  applyMouseProfileSettings(settings);
  return id;
}

void AppState::renameMouseProfile(const Uuid& id, std::string_view proposedName) {
  const std::string name = sanitizedName(proposedName);
  // An empty sanitized name leaves the profile unchanged and nothing is saved.
  if (name.empty()) return;
  std::vector<MouseProfile> profiles = mouseProfiles;
  const auto found = std::find_if(profiles.begin(), profiles.end(),
                                  [&](const MouseProfile& profile) { return profile.id == id; });
  // An unknown id returns without saving.
  if (found == profiles.end()) return;
  found->name = ProfileLibrary::uniqueName(profiles, name, id);
  mouseProfiles = std::move(profiles);
  saveMouseProfiles();
}

void AppState::renameActiveMouseProfile(std::string_view proposedName) {
  // This dereferences the active ID directly; if that ID names no profile, renameMouseProfile
  // finds nothing and returns.
  renameMouseProfile(*activeMouseProfileID, proposedName);
}

void AppState::updateActiveMouseProfileIcon(std::string iconName) {
  // A no-op when the active ID matches no profile. The icon name is stored as given.
  const auto index = activeMouseProfileIndex();
  if (!index) return;
  std::vector<MouseProfile> profiles = mouseProfiles;
  profiles[*index].iconName = std::move(iconName);
  mouseProfiles = std::move(profiles);
  saveMouseProfiles();
}

void AppState::deleteActiveMouseProfile() {
  // At least one profile always remains: with one profile, or none, deletion is refused.
  if (mouseProfiles->size() < 2) return;
  const auto index = activeMouseProfileIndex();
  if (!index) return;
  stopButtonDetectionIfNeeded();
  std::vector<MouseProfile> profiles = mouseProfiles;
  profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(*index));
  // The next active profile is the one that slid into the deleted slot, or the new last one.
  // Deleting index 2 of 3 gives min(2, 1) = 1; deleting index 0 of 3 picks the former index 1. It
  // is copied by value because `profiles` is moved next.
  const MouseProfile next = profiles[std::min(*index, profiles.size() - 1)];
  mouseProfiles = std::move(profiles);
  activeMouseProfileID = next.id;
  saveMouseProfiles();
  saveActiveMouseProfileID();
  applyMouseProfileSettings(next.settings);
}

void AppState::selectMouseProfile(const Uuid& id) {
  // Re-selecting the active profile is a no-op, so its working fields are not reloaded.
  if (id == *activeMouseProfileID) return;
  const auto& profiles = *mouseProfiles;
  const auto found = std::find_if(profiles.begin(), profiles.end(),
                                  [&](const MouseProfile& profile) { return profile.id == id; });
  if (found == profiles.end()) return;
  const MouseProfileSettings settings = found->settings;
  // Recording stops before the switch so later presses do not land in the newly selected profile's
  // buttons.
  stopButtonDetectionIfNeeded();
  activeMouseProfileID = id;
  saveActiveMouseProfileID();
  applyMouseProfileSettings(settings);
}

void AppState::persistActiveMouseProfile(bool updateInput) {
  // While applyMouseProfileSettings is assigning fields one by one, nothing is written back, so a
  // profile never receives a half-loaded mix.
  if (isApplyingMouseProfile_) return;
  saveCurrentSettingsToActiveMouseProfile();
  if (updateInput) updateMouseInterceptor();
}

void AppState::saveCurrentSettingsToActiveMouseProfile() {
  const auto index = activeMouseProfileIndex();
  if (!index) return;
  std::vector<MouseProfile> profiles = mouseProfiles;
  // The stored settings of the active profile are replaced wholesale by a snapshot of the working
  // fields.
  profiles[*index].settings = currentMouseProfileSettings();
  mouseProfiles = std::move(profiles);
  saveMouseProfiles();
}

MouseProfileSettings AppState::currentMouseProfileSettings() const {
  MouseProfileSettings settings;
  settings.targetedButtons = targetedButtons;
  settings.fixDoubleClicksEnabled = fixDoubleClicksEnabled;
  settings.cmdScrollZoomEnabled = cmdScrollZoomEnabled;
  settings.cmdScrollZoomSpeed = cmdScrollZoomSpeed;
  settings.cmdScrollZoomCustomSpeed = cmdScrollZoomCustomSpeed;
  settings.cmdScrollZoomShortcutModifiers = cmdScrollZoomShortcutModifiers;
  settings.smoothScrollEnabled = smoothScrollEnabled;
  settings.smoothScrollSpeed = smoothScrollSpeed;
  settings.smoothScrollSmoothness = smoothScrollSmoothness;
  settings.smoothScrollCustomSpeed = smoothScrollCustomSpeed;
  settings.smoothScrollCustomSmoothness = smoothScrollCustomSmoothness;
  settings.shiftHorizontalScrollEnabled = shiftHorizontalScrollEnabled;
  settings.shiftHorizontalScrollSpeed = shiftHorizontalScrollSpeed;
  settings.shiftHorizontalScrollCustomSpeed = shiftHorizontalScrollCustomSpeed;
  settings.horizontalScrollShortcutModifiers = horizontalScrollShortcutModifiers;
  // The working field is read through `*`, while the profile field is optional.
  settings.safariNavigationEnabled = *safariNavigationEnabled;
  settings.showMenuBarIcon = showMenuBarIcon;
  settings.launchAtLogin = launchAtLogin;
  // The snapshot is returned normalized, the same form that applyMouseProfileSettings loads.
  return settings.normalized();
}

void AppState::applyMouseProfileSettings(const MouseProfileSettings& given) {
  const MouseProfileSettings settings = given.normalized();
  // This flag makes persistActiveMouseProfile ignore every change made until it is cleared below.
  // The interceptor is then updated once, with the complete set.
  isApplyingMouseProfile_ = true;
  // Each preset before its custom field, so the stored custom value is what remains.
  targetedButtons = settings.targetedButtons;
  fixDoubleClicksEnabled = settings.fixDoubleClicksEnabled;
  cmdScrollZoomEnabled = settings.cmdScrollZoomEnabled;
  cmdScrollZoomSpeed = settings.cmdScrollZoomSpeed;
  cmdScrollZoomCustomSpeed = settings.cmdScrollZoomCustomSpeed;
  cmdScrollZoomShortcutModifiers = settings.cmdScrollZoomShortcutModifiers;
  smoothScrollEnabled = settings.smoothScrollEnabled;
  smoothScrollSpeed = settings.smoothScrollSpeed;
  smoothScrollSmoothness = settings.smoothScrollSmoothness;
  smoothScrollCustomSpeed = settings.smoothScrollCustomSpeed;
  smoothScrollCustomSmoothness = settings.smoothScrollCustomSmoothness;
  shiftHorizontalScrollEnabled = settings.shiftHorizontalScrollEnabled;
  shiftHorizontalScrollSpeed = settings.shiftHorizontalScrollSpeed;
  shiftHorizontalScrollCustomSpeed = settings.shiftHorizontalScrollCustomSpeed;
  horizontalScrollShortcutModifiers = settings.horizontalScrollShortcutModifiers;
  safariNavigationEnabled =
      settings.safariNavigationEnabled.value_or(Config::defaultSafariNavigationEnabled);
  showMenuBarIcon = settings.showMenuBarIcon;
  launchAtLogin = settings.launchAtLogin;
  isApplyingMouseProfile_ = false;
  updateMouseInterceptor();
}

void AppState::saveMouseProfiles() {
  // The whole list is written on every change, not only the entry that changed.
  SettingsStore::storeMouseProfiles(services_.defaults, mouseProfiles);
}

void AppState::saveActiveMouseProfileID() {
  // The ID is stored as text under the configured key.
  services_.defaults.setString(Config::activeMouseProfileIDKey, activeMouseProfileID->toString());
}

}  // namespace clikora
