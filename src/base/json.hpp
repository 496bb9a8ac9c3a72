#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/date.hpp"
#include "base/uuid.hpp"

// Coding of stored JSON records, with the rules of the platform's default
// encoder and decoder: dates as seconds since 2001-01-01, UUIDs as upper-case
// text, enumerations as their raw-value text, absent optionals left out and a
// null read as absent, and strict typed reading (a wrong type or a missing
// required key fails the whole record).
namespace clikora::json {

// Object keys keep their insertion order, so records are written in field order.
using Value = nlohmann::ordered_json;

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses text; throws DecodeError on malformed input, nesting deeper than
// `maxDepth`, or invalid UTF-8.
Value parse(std::string_view text, std::size_t maxDepth = 64);
std::string dump(const Value& value);

// Reads text holding one JSON object member by member, in the text's order,
// without building the whole document, so that a large one is read in linear
// time. Each member's value is bounded on its own: one nested more than
// `maxMemberDepth` levels is not built, and `deepMember` gets the value's text as
// it stands in `text` instead; every other member goes to `member`. A key given
// twice is passed on twice. Returns false, having passed on nothing, when the
// text is well-formed JSON but not an object (such text is bounded to
// `maxMemberDepth + 1` levels as a whole). Throws DecodeError on malformed text,
// possibly after passing on the members before the error.
using MemberSink = std::function<void(std::string key, Value value)>;
using DeepMemberSink = std::function<void(std::string key, std::string_view text)>;
bool parseMembers(std::string_view text, std::size_t maxMemberDepth, const MemberSink& member,
                  const DeepMemberSink& deepMember);

// Appends a member to an object without looking for the key first, which an
// ordered object does in linear time. For keys known to be new, such as those of
// a map, in the order they are to be written.
void appendMember(Value& object, std::string key, Value value);

// An enumeration stored by raw value: `toString(E)` and `E##FromString`-style
// lookup supplied through these two customisation points.
template <typename E>
struct EnumCoding;  // specialise with: static std::string_view toRaw(E); static std::optional<E>
                    // fromRaw(std::string_view);

template <typename T>
struct Coder;  // specialise for records: static Value encode(const T&); static T decode(const
               // Value&);

namespace detail {
[[noreturn]] void fail(std::string_view what, std::string_view key = {});
bool isWholeNumber(double value);
}  // namespace detail

// Reading of single values -----------------------------------------------------

template <typename T>
T decodeValue(const Value& value);

template <>
inline bool decodeValue<bool>(const Value& value) {
  if (!value.is_boolean()) detail::fail("expected a boolean");
  return value.get<bool>();
}

template <>
inline double decodeValue<double>(const Value& value) {
  if (!value.is_number()) detail::fail("expected a number");
  return value.get<double>();
}

template <>
inline std::string decodeValue<std::string>(const Value& value) {
  if (!value.is_string()) detail::fail("expected a string");
  return value.get<std::string>();
}

template <>
inline Date decodeValue<Date>(const Value& value) {
  return Date{decodeValue<double>(value)};
}

template <>
inline Uuid decodeValue<Uuid>(const Value& value) {
  auto uuid = Uuid::parse(decodeValue<std::string>(value));
  if (!uuid) detail::fail("expected a UUID");
  return *uuid;
}

// Integers accept integral JSON numbers that fit the type exactly, and nothing else.
template <std::integral T>
requires(!std::same_as<T, bool>) T decodeInteger(const Value& value) {
  if (value.is_number_unsigned()) {
    const auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      detail::fail("integer out of range");
    return static_cast<T>(raw);
  }
  if (value.is_number_integer()) {
    const auto raw = value.get<std::int64_t>();
    if (raw < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (raw > 0 && static_cast<std::uint64_t>(raw) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      detail::fail("integer out of range");
    return static_cast<T>(raw);
  }
  if (value.is_number_float()) {
    const double raw = value.get<double>();
    // The bounds are exact powers of two, so the comparisons are exact.
    const double lower = static_cast<double>(std::numeric_limits<T>::min());
    const double upperExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (!detail::isWholeNumber(raw) || raw < lower || raw >= upperExclusive)
      detail::fail("expected an integer");
    return static_cast<T>(raw);
  }
  detail::fail("expected an integer");
}

template <typename T>
T decodeAny(const Value& value) {
  if constexpr (std::is_enum_v<T>) {
    auto decoded = EnumCoding<T>::fromRaw(decodeValue<std::string>(value));
    if (!decoded) detail::fail("unknown enumeration value");
    return *decoded;
  } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
    return decodeInteger<T>(value);
  } else if constexpr (requires { Coder<T>::decode(value); }) {
    return Coder<T>::decode(value);
  } else {
    return decodeValue<T>(value);
  }
}

template <typename T>
std::vector<T> decodeArray(const Value& value) {
  if (!value.is_array()) detail::fail("expected an array");
  std::vector<T> result;
  result.reserve(value.size());
  for (const auto& element : value) result.push_back(decodeAny<T>(element));
  return result;
}

// Reading of object fields -------------------------------------------------------

// A reader over one JSON object. Errors name the key that failed.
class ObjectReader {
 public:
  explicit ObjectReader(const Value& object);

  template <typename T>
  T required(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr || value->is_null()) detail::fail("missing required key", key);
    return decodeField<T>(*value, key);
  }

  // Absent and null both read as no value.
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return decodeField<T>(*value, key);
  }

  template <typename T>
  std::vector<T> requiredArray(std::string_view key) const {
    const Value* value = find(key);
    if (value == nullptr || value->is_null()) detail::fail("missing required key", key);
    try {
      return decodeArray<T>(*value);
    } catch (const DecodeError& error) {
      detail::fail(error.what(), key);
    }
  }

  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
  [[nodiscard]] const Value* find(std::string_view key) const;

 private:
  template <typename T>
  static T decodeField(const Value& value, std::string_view key) {
    try {
      return decodeAny<T>(value);
    } catch (const DecodeError& error) {
      detail::fail(error.what(), key);
    }
  }

  const Value& object_;
};

// Writing ----------------------------------------------------------------------

template <typename T>
Value encodeAny(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return std::string(EnumCoding<T>::toRaw(value));
  } else if constexpr (std::same_as<T, Date>) {
    return value.secondsSinceReferenceDate;
  } else if constexpr (std::same_as<T, Uuid>) {
    return value.toString();
  } else if constexpr (requires { Coder<T>::encode(value); }) {
    return Coder<T>::encode(value);
  } else {
    return Value(value);
  }
}

template <typename T>
Value encodeArray(const std::vector<T>& values) {
  Value array = Value::array();
  for (const auto& value : values) array.push_back(encodeAny(value));
  return array;
}

// Builds one JSON object in field order; optionals without a value are left out.
class ObjectWriter {
 public:
  template <typename T>
  ObjectWriter& field(std::string_view key, const T& value) {
    object_[std::string(key)] = encodeAny(value);
    return *this;
  }
  template <typename T>
  ObjectWriter& field(std::string_view key, const std::optional<T>& value) {
    if (value) object_[std::string(key)] = encodeAny(*value);
    return *this;
  }
  template <typename T>
  ObjectWriter& field(std::string_view key, const std::vector<T>& values) {
    object_[std::string(key)] = encodeArray(values);
    return *this;
  }
  Value take() { return std::move(object_); }

 private:
  Value object_ = Value::object();
};

// Whole documents ----------------------------------------------------------------

template <typename T>
std::string encodeDocument(const T& value) {
  if constexpr (requires(const T& v) {
                  v.begin();
                  v.end();
                  typename T::value_type;
                } &&
                !std::same_as<T, std::string>) {
    return dump(encodeArray(value));
  } else {
    return dump(encodeAny(value));
  }
}

// Decodes a whole document; throws DecodeError.
template <typename T>
T decodeDocument(std::string_view text) {
  const Value value = parse(text);
  if constexpr (requires { typename T::value_type; } && !std::same_as<T, std::string>) {
    return decodeArray<typename T::value_type>(value);
  } else {
    return decodeAny<T>(value);
  }
}

}  // namespace clikora::json
