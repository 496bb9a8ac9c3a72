/*
 * Converts a settings map to and from its stored JSON text, one entry at a time. Encoding tags
 * each value with its type through encodeEntry, writes bytes as base64 and non-finite doubles as
 * fixed texts, and appends the members in map order. Decoding first collects the top-level members
 * through the JSON parser, folding repeated keys together and setting aside those nested too
 * deeply. Only then does it decode each member with decodeEntry, so a bad entry goes to the
 * unreadable list without stopping the rest. FormatError carries per-entry failures and never
 * leaves decodeDefaultsDocument; a parse failure of the whole text becomes notADocument instead.
 */
#include "platform/user_defaults_document.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace clikora::platform {
namespace {

// A settings document goes four levels deep (file, entry, map, array). An entry
// nested far deeper is not one of ours, and is set aside before any recursion
// over it; the bound counts the file's own level.
constexpr std::size_t kMaxDepth = 32;

// Type tags of the stored form: each entry is an object with exactly one of these.
constexpr std::string_view kBoolTag = "bool";
constexpr std::string_view kIntegerTag = "integer";
constexpr std::string_view kDoubleTag = "double";
constexpr std::string_view kStringTag = "string";
constexpr std::string_view kDataTag = "data";
constexpr std::string_view kStringArrayTag = "stringArray";
constexpr std::string_view kStringMapTag = "stringMap";
constexpr std::string_view kStringArrayMapTag = "stringArrayMap";

// JSON has no infinities or NaN, so those doubles are written as these texts.
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";

// Its text names what is wrong and never quotes the stored value.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base64 (RFC 4648, with padding) --------------------------------------------

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four alphabet digits of six bits each, highest bits first; a trailing
// one or two bytes are zero-filled into a group and padded. Five bytes therefore give one full
// group plus three digits and one '=', which is (5 + 2) / 3 * 4 = 8 characters.
std::string encodeBase64(const Bytes& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[index]} << 16) |
                                (std::uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
    text += kBase64Alphabet[(group >> 18) & 63];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += kBase64Alphabet[(group >> 6) & 63];
    text += kBase64Alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - index;
  // Zero, one or two bytes remain here: one byte gives two digits and '==', two bytes give three
  // digits and '='.
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[index]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[index + 1]} << 8;
    text += kBase64Alphabet[(group >> 18) & 63];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Inverse of kBase64Alphabet; -1 marks any other character, including '=', so padding is accepted
// only in the positions decodeBase64 skips.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Only whole four-character groups are accepted, and only the last group may end in padding; an
// empty text gives no bytes. An '=' anywhere else reaches base64Digit and is refused.
Bytes decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) throw FormatError("data is not valid base64");
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t index = 0; index < text.size(); index += 4) {
    const bool last = index + 4 == text.size();
    std::size_t padding = 0;
    // One '=' means the group holds two bytes and two mean one byte; padded positions count as
    // zero bits so the shifts below still line up.
    if (last && text[index + 3] == '=') padding = text[index + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t offset = 0; offset < 4; ++offset) {
      int digit = 0;
      if (offset < 4 - padding) {
        digit = base64Digit(text[index + offset]);
        if (digit < 0) throw FormatError("data is not valid base64");
      }
      group = (group << 6) | static_cast<std::uint32_t>(digit);
    }
    // The group's 24 bits yield up to three bytes, high byte first, with one fewer for each
    // padding character, e.g. a last group ending in '==' adds only its top byte.
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

// Stored form ------------------------------------------------------------------

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Wraps a value as the single-member object {tag: value}, the only shape decodeEntry accepts.
json::Value tagged(std::string_view tag, json::Value value) {
  json::Value entry = json::Value::object();
  entry[std::string(tag)] = std::move(value);
  return entry;
}

// Finite doubles stay JSON numbers; readDouble maps the three texts back to NaN and the
// infinities.
json::Value encodeDouble(double value) {
  if (std::isnan(value)) return std::string(kNaN);
  if (std::isinf(value)) return std::string(value > 0 ? kInfinity : kNegativeInfinity);
  return value;
}

// Each variant alternative maps to exactly one tag, and map members are appended in the std::map's
// sorted key order.
json::Value encodeEntry(const DefaultsValue& value) {
  return std::visit(Overloaded{
                        [](bool stored) { return tagged(kBoolTag, stored); },
                        [](std::int64_t stored) { return tagged(kIntegerTag, stored); },
                        [](double stored) { return tagged(kDoubleTag, encodeDouble(stored)); },
                        [](const std::string& stored) { return tagged(kStringTag, stored); },
                        [](const Bytes& stored) { return tagged(kDataTag, encodeBase64(stored)); },
                        [](const StringArray& stored) { return tagged(kStringArrayTag, stored); },
                        [](const StringMap& stored) {
                          json::Value map = json::Value::object();
                          for (const auto& [key, text] : stored) json::appendMember(map, key, text);
                          return tagged(kStringMapTag, std::move(map));
                        },
                        [](const StringArrayMap& stored) {
                          json::Value map = json::Value::object();
                          for (const auto& [key, texts] : stored)
                            json::appendMember(map, key, texts);
                          return tagged(kStringArrayMapTag, std::move(map));
                        },
                    },
                    value);
}

// Checks the JSON type first so a mistyped value becomes a FormatError, which marks only this
// entry unreadable.
std::string readString(const json::Value& value) {
  if (!value.is_string()) throw FormatError("expected a string");
  return value.get<std::string>();
}

StringArray readStringArray(const json::Value& value) {
  if (!value.is_array()) throw FormatError("expected an array of strings");
  StringArray texts;
  texts.reserve(value.size());
  for (const auto& element : value) texts.push_back(readString(element));
  return texts;
}

// An unsigned number is tested first against the int64 bound, so 9223372036854775808 is refused as
// out of range rather than wrapped; anything else that is not an integer is refused.
std::int64_t readInteger(const json::Value& value) {
  if (value.is_number_unsigned()) {
    const auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw FormatError("integer out of range");
    return static_cast<std::int64_t>(raw);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  throw FormatError("expected an integer");
}

// Any JSON number is accepted, integers included; of strings only the three non-finite texts are,
// and any other string throws.
double readDouble(const json::Value& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == kNaN) return std::numeric_limits<double>::quiet_NaN();
    if (text == kInfinity) return std::numeric_limits<double>::infinity();
    if (text == kNegativeInfinity) return -std::numeric_limits<double>::infinity();
  }
  throw FormatError("expected a number");
}

// The entry must be an object with one member, and that member's key picks the type. A known tag
// holding a value of the wrong JSON type is refused too, e.g. {"bool": 1}.
DefaultsValue decodeEntry(const json::Value& entry) {
  if (!entry.is_object() || entry.size() != 1)
    throw FormatError("expected an object with one type tag");
  const auto first = entry.begin();
  const std::string& tag = first.key();
  const json::Value& value = first.value();
  if (tag == kBoolTag) {
    if (!value.is_boolean()) throw FormatError("expected a boolean");
    return value.get<bool>();
  }
  if (tag == kIntegerTag) return readInteger(value);
  if (tag == kDoubleTag) return readDouble(value);
  if (tag == kStringTag) return readString(value);
  if (tag == kDataTag) return decodeBase64(readString(value));
  if (tag == kStringArrayTag) return readStringArray(value);
  // Both map tags share the object check; a single member that is not a string, or not an array of
  // strings, makes the whole entry unreadable.
  if (tag == kStringMapTag || tag == kStringArrayMapTag) {
    if (!value.is_object()) throw FormatError("expected an object");
    if (tag == kStringMapTag) {
      StringMap map;
      for (const auto& [key, text] : value.items()) map.emplace(key, readString(text));
      return map;
    }
    StringArrayMap map;
    for (const auto& [key, texts] : value.items()) map.emplace(key, readStringArray(texts));
    return map;
  }
  throw FormatError("unknown type tag");
}

}  // namespace

// Builds one object with a tagged member per key, writes it indented by two spaces, and ends the
// text with a newline.
std::string encodeDefaultsDocument(const DefaultsMap& values) {
  json::Value file = json::Value::object();
  file.get_ref<json::Value::object_t&>().reserve(values.size());
  // The map's keys are unique and in the order they are written.
  for (const auto& [key, value] : values) json::appendMember(file, key, encodeEntry(value));
  // Text that is not valid UTF-8 is replaced rather than refused, so a save never fails on it.
  return file.dump(2, ' ', false, json::Value::error_handler_t::replace) + "\n";
}

// Works in two passes: the parse collects members, then each member is decoded on its own. A
// repeated key whose later value is unreadable loses its earlier readable value, e.g.
// {"a":{"bool":true},"a":{"bool":1}} leaves "a" only in unreadable.
DecodedDefaultsDocument decodeDefaultsDocument(std::string_view text) {
  // The members as stored: a value, or the text of one nested too deeply to be
  // built. A key given twice counts with its later value, at its first place.
  struct StoredMember {
    std::string key;
    std::variant<json::Value, std::string> value;
  };
  std::vector<StoredMember> members;
  std::map<std::string, std::size_t, std::less<>> placeOf;
  // Folds a repeated key into the slot placeOf recorded for it, so members stay in first-seen
  // order and each key appears once.
  const auto keep = [&](std::string key, std::variant<json::Value, std::string> value) {
    if (const auto found = placeOf.find(key); found != placeOf.end()) {
      members[found->second].value = std::move(value);
      return;
    }
    placeOf.emplace(key, members.size());
    members.push_back({std::move(key), std::move(value)});
  };
  try {
    // The file's own level is the first of kMaxDepth.
    const bool isObject = json::parseMembers(
        text, kMaxDepth - 1,
        [&](std::string key, json::Value value) { keep(std::move(key), std::move(value)); },
        [&](std::string key, std::string_view storedText) {
          keep(std::move(key), std::string(storedText));
        });
    // Text that parses but is, say, an array or a number is not a document, and nothing from it is
    // kept.
    if (!isObject)
      return {.notADocument = "not a JSON object at the top level", .values = {}, .unreadable = {}};
  } catch (const json::DecodeError& error) {
    // A parse failure anywhere discards every member already collected, so no partial document is
    // returned.
    return {.notADocument = error.what(), .values = {}, .unreadable = {}};
  }

  DecodedDefaultsDocument document;
  // Entries are decoded in stored order, so unreadable lists them in the order they appear in the
  // text.
  for (auto& [key, value] : members) {
    if (auto* deepText = std::get_if<std::string>(&value)) {
      // This value was never built into a tree, so its stored text is kept as the parser handed it
      // over.
      document.unreadable.push_back({key, std::move(*deepText), "nested too deeply"});
      continue;
    }
    const auto& entry = std::get<json::Value>(value);
    try {
      document.values.emplace(key, decodeEntry(entry));
    } catch (const FormatError& error) {
      // The stored text is written again from the parsed tree, so its spacing may differ from the
      // file's.
      document.unreadable.push_back({key, json::dump(entry), error.what()});
    }
  }
  return document;
}

}  // namespace clikora::platform
