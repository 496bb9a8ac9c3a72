// libFuzzer target for the stored profile list: any byte string either decodes or
// gives no list, without crashing; a list that decodes writes back to a document
// that decodes to the same list, and normalizing its settings keeps them whole.
// Reading profile by profile keeps encodable profiles only, and of a list that
// decodes whole it keeps every profile.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto profiles = clikora::SettingsStore::decodeMouseProfiles(document);
  const auto readable = clikora::SettingsStore::readableMouseProfiles(document);
  if (!clikora::SettingsStore::encodeMouseProfiles(readable)) __builtin_trap();
  if (!profiles) return 0;
  if (readable != *profiles) __builtin_trap();
  const auto encoded = clikora::SettingsStore::encodeMouseProfiles(*profiles);
  if (!encoded) __builtin_trap();  // decoded values are always encodable
  if (clikora::SettingsStore::decodeMouseProfiles(*encoded) != profiles) __builtin_trap();
  for (const auto& profile : *profiles) {
    const auto normalized = profile.settings.normalized();
    if (normalized.cmdScrollZoomShortcutModifiers.size() != 1 ||
        normalized.horizontalScrollShortcutModifiers.size() != 1 ||
        !normalized.safariNavigationEnabled)
      __builtin_trap();
    for (const auto& button : profile.settings.targetedButtons) {
      (void)button.buttonName();
      (void)button.iconName();
      (void)button.id();
    }
    (void)profile.icon();
  }
  return 0;
}
