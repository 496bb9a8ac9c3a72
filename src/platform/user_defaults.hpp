#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.hpp"

namespace clikora::platform {

using Bytes = std::vector<std::uint8_t>;
using StringArray = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;
using StringArrayMap = std::map<std::string, std::vector<std::string>>;

// One stored value, of one of the types the user-defaults domain keeps.
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string, Bytes, StringArray,
                                   StringMap, StringArrayMap>;

// What stopped the settings from being written to storage, and where they were
// to go.
struct SaveFailure {
  std::string path;    // the file the settings are kept in
  std::string reason;  // why they could not be written there
  bool operator==(const SaveFailure&) const = default;
};

// Hears how each attempt to write the settings to storage ended: none when they
// were written, else the failure.
using SaveOutcomeHandler = std::function<void(const std::optional<SaveFailure>& failure)>;

// The user's key-value settings domain. Writes take effect at once for readers in
// this process; implementations decide when they reach storage.
//
// The typed reads convert the way the platform's defaults do:
// - boolValue: a bool as is; a number is true when non-zero; a string is true when
//   it starts with Y, y, T or t, or parses as a non-zero integer; otherwise false.
// - integerValue: an integer as is; a double truncated toward zero (saturated);
//   a bool as 0 or 1; a string parsed as a number; otherwise 0.
// - doubleValue: a number as is; a bool as 0 or 1; a string parsed; otherwise 0.
// - stringValue: a string as is; a number as its decimal text; otherwise none.
// - dataValue: data as is; a string as its UTF-8 bytes; otherwise none.
// - stringArrayValue / stringMapValue / stringArrayMapValue: only that exact type.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  [[nodiscard]] virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;
  virtual void set(std::string_view key, DefaultsValue value) = 0;
  virtual void removeObject(std::string_view key) = 0;

  // Sets who hears how each save ends (an empty handler: no one), replacing the
  // one before. It is called on the thread that saved and must not call back into
  // the store. A domain that keeps nothing beyond memory never calls it.
  virtual void setSaveOutcomeHandler(SaveOutcomeHandler /*handler*/) {}

  [[nodiscard]] bool contains(std::string_view key) const { return object(key).has_value(); }
  [[nodiscard]] bool boolValue(std::string_view key) const;
  [[nodiscard]] std::int64_t integerValue(std::string_view key) const;
  [[nodiscard]] double doubleValue(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> stringValue(std::string_view key) const;
  [[nodiscard]] std::optional<Bytes> dataValue(std::string_view key) const;
  [[nodiscard]] std::optional<StringArray> stringArrayValue(std::string_view key) const;
  [[nodiscard]] std::optional<StringMap> stringMapValue(std::string_view key) const;
  [[nodiscard]] std::optional<StringArrayMap> stringArrayMapValue(std::string_view key) const;

  void setBool(std::string_view key, bool value) { set(key, DefaultsValue{value}); }
  void setInteger(std::string_view key, std::int64_t value) { set(key, DefaultsValue{value}); }
  void setDouble(std::string_view key, double value) { set(key, DefaultsValue{value}); }
  void setString(std::string_view key, std::string value) {
    set(key, DefaultsValue{std::move(value)});
  }
  void setData(std::string_view key, Bytes value) { set(key, DefaultsValue{std::move(value)}); }
};

// The key under which a stored value that could not be read is kept, so that
// nothing the user had is lost when its key is given a fresh value: the key,
// ".unreadable." and the ISO 8601 time it was set aside, e.g.
// "mouseProfiles.unreadable.2026-12-14T05:46:00.250Z".
[[nodiscard]] std::string unreadableValueKey(std::string_view key, Date now);

}  // namespace clikora::platform
