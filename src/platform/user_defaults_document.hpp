#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_defaults.hpp"

namespace clikora::platform {

using DefaultsMap = std::map<std::string, DefaultsValue, std::less<>>;

// A stored entry whose value could not be read.
struct UnreadableDefaultsEntry {
  std::string key;
  std::string storedText;  // the entry's value as it stood, in JSON text
  std::string reason;      // what is wrong with it, naming none of its bytes
  bool operator==(const UnreadableDefaultsEntry&) const = default;
};

// A settings document read entry by entry.
struct DecodedDefaultsDocument {
  // Set when the text is not a settings document at all (not JSON, or not one
  // object); then nothing else is. The reason gives the kind of error and its
  // byte offset, never the bytes themselves.
  std::optional<std::string> notADocument;
  DefaultsMap values;
  std::vector<UnreadableDefaultsEntry> unreadable;
};

// The stored form of a user-defaults domain: one JSON object with a member per
// key, whose value is an object holding exactly one type tag ("bool", "integer",
// "double", "string", "data" in base64, "stringArray", "stringMap",
// "stringArrayMap"). Doubles that JSON cannot carry are written as the texts
// "NaN", "Infinity" and "-Infinity". Every value reads back with its exact type.
[[nodiscard]] std::string encodeDefaultsDocument(const DefaultsMap& values);

// Reads text from outside the program: never throws, bounds its nesting, and
// keeps every readable entry even when others cannot be read.
[[nodiscard]] DecodedDefaultsDocument decodeDefaultsDocument(std::string_view text);

}  // namespace clikora::platform
