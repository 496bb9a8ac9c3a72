#include "settings/settings_store.hpp"

#include <cmath>
#include <exception>
#include <string>
#include <variant>

#include "base/json.hpp"
#include "base/json_array_elements.hpp"
#include "base/log.hpp"
#include "platform/user_defaults.hpp"

namespace clikora {
namespace {

bool holdsNonFinite(const json::Value& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const auto& element : value)
      if (holdsNonFinite(element)) return true;
  return false;
}

template <typename T>
json::Value encodeValue(const T& value) {
  return json::encodeAny(value);
}
template <typename T>
json::Value encodeValue(const std::vector<T>& values) {
  return json::encodeArray(values);
}

template <typename T>
std::optional<std::string> encode(const T& value) {
  try {
    json::Value encoded = encodeValue(value);
    if (holdsNonFinite(encoded)) return std::nullopt;
    return json::dump(encoded);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <typename T>
std::optional<T> decode(std::string_view text) {
  try {
    return json::decodeDocument<T>(text);
  } catch (const std::exception&) {
    // Malformed or mistyped input, nesting too deep, or too large to hold.
    return std::nullopt;
  }
}

platform::Bytes toBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The stored value as text: data as is. Anything else cannot be a document.
std::optional<std::string> storedText(const platform::DefaultsValue& value) {
  if (const auto* data = std::get_if<platform::Bytes>(&value))
    return std::string(data->begin(), data->end());
  return std::nullopt;
}

// Keeps the value under a backup key; returns the key.
std::string keepUnreadable(platform::UserDefaults& defaults, std::string_view key,
                           const platform::DefaultsValue& value, Date now) {
  std::string backupKey = platform::unreadableValueKey(key, now);
  defaults.set(backupKey, value);
  return backupKey;
}

// The nesting bound of a whole list, less the level of the list itself.
constexpr std::size_t kMaxProfileDepth = 63;

}  // namespace

std::optional<std::string> SettingsStore::encodeMouseProfiles(
    const std::vector<MouseProfile>& profiles) {
  return encode(profiles);
}

std::optional<std::vector<MouseProfile>> SettingsStore::decodeMouseProfiles(std::string_view text) {
  return decode<std::vector<MouseProfile>>(text);
}

std::vector<MouseProfile> SettingsStore::readableMouseProfiles(std::string_view text) {
  std::vector<MouseProfile> profiles;
  for (const std::string_view element : json::arrayElementTexts(text)) {
    try {
      profiles.push_back(json::decodeAny<MouseProfile>(json::parse(element, kMaxProfileDepth)));
    } catch (const std::exception&) {
      // This profile cannot be read; the whole stored list is kept aside.
    }
  }
  return profiles;
}

std::optional<std::string> SettingsStore::encodeMouseActivityStats(
    const MouseActivityStats& stats) {
  return encode(stats);
}

std::optional<MouseActivityStats> SettingsStore::decodeMouseActivityStats(std::string_view text) {
  return decode<MouseActivityStats>(text);
}

std::vector<MouseProfile> SettingsStore::loadMouseProfiles(platform::UserDefaults& defaults,
                                                           Date now) {
  const auto stored = defaults.object(Config::mouseProfilesKey);
  if (!stored) return {};
  const auto text = storedText(*stored);
  if (text) {
    if (auto profiles = decodeMouseProfiles(*text)) return std::move(*profiles);
  }
  const std::string backupKey = keepUnreadable(defaults, Config::mouseProfilesKey, *stored, now);
  // One broken profile loses only itself: the others stay, in their order.
  std::vector<MouseProfile> readable =
      text ? readableMouseProfiles(*text) : std::vector<MouseProfile>{};
  if (readable.empty()) {
    logLine("Unreadable profile list replaced; the stored value is kept under " + backupKey);
  } else {
    logLine("Profile list partly unreadable: kept the " + std::to_string(readable.size()) +
            " profiles that could be read; the stored value is kept under " + backupKey);
  }
  return readable;
}

bool SettingsStore::storeMouseProfiles(platform::UserDefaults& defaults,
                                       const std::vector<MouseProfile>& profiles) {
  const auto text = encodeMouseProfiles(profiles);
  if (!text) return false;
  defaults.setData(Config::mouseProfilesKey, toBytes(*text));
  return true;
}

MouseActivityStats SettingsStore::loadMouseActivityStats(platform::UserDefaults& defaults,
                                                         Date now) {
  const auto stored = defaults.object(mouseActivityStatsKey);
  if (!stored) return {};
  if (const auto text = storedText(*stored)) {
    if (auto stats = decodeMouseActivityStats(*text)) return std::move(*stats);
  }
  const std::string backupKey = keepUnreadable(defaults, mouseActivityStatsKey, *stored, now);
  logLine("Unreadable activity statistics replaced; the stored value is kept under " + backupKey);
  // Fresh statistics take the unreadable value's place at once, so the next start
  // reads them instead of keeping the same value once more.
  MouseActivityStats fresh;
  storeMouseActivityStats(defaults, fresh);
  return fresh;
}

bool SettingsStore::storeMouseActivityStats(platform::UserDefaults& defaults,
                                            const MouseActivityStats& stats) {
  const auto text = encodeMouseActivityStats(stats);
  if (!text) return false;
  defaults.setData(mouseActivityStatsKey, toBytes(*text));
  return true;
}

}  // namespace clikora
