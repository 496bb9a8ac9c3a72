/*
 * Checks the typed reads of the in-memory user defaults against one table of stored values. Each
 * row stores one DefaultsValue, or nothing, into a fresh store and lists what the bool, integer,
 * double, string and data reads must return. In the rows, numbers convert to integers by
 * truncating toward zero and saturating at the int64 limits. Text is read through its leading
 * number or its first letter, and data reads succeed only for bytes and text. A second test checks
 * that array and map reads return only values stored as exactly that collection type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/sim/memory_user_defaults.hpp"

namespace clikora::platform {
namespace {

constexpr auto kMaxInteger = std::numeric_limits<std::int64_t>::max();
constexpr auto kMinInteger = std::numeric_limits<std::int64_t>::min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Rows holding a NaN are compared through sameDouble, because NaN never equals itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expected result of each typed read for one stored value; a stored of nullopt means the key is
// left unset.
struct ConversionCase {
  const char* name;
  std::optional<DefaultsValue> stored;
  bool asBool;
  std::int64_t asInteger;
  double asDouble;
  std::optional<std::string> asString;
  std::optional<Bytes> asData;
};

// For text rows, the expected data is the string's own bytes, unchanged.
Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Integer max reads as the double 9223372036854775808.0 because 2^63-1 rounds up to the nearest
// double. A double of exactly 2^63 is one past the int64 range and saturates, while -2^63 fits
// exactly. Text is true when, after leading spaces, it starts with y or t in either case or has a
// non-zero integer part. Text integers read only their leading digits, so 1e3 gives 1 but the
// double 1000, and 0x1A stops at its 0. Data reads as bytes but not as a string, and collections
// give false, zero and nothing.
std::vector<ConversionCase> conversionCases() {
  return {
      {"missing", std::nullopt, false, 0, 0.0, std::nullopt, std::nullopt},
      {"bool true", DefaultsValue{true}, true, 1, 1.0, "1", std::nullopt},
      {"bool false", DefaultsValue{false}, false, 0, 0.0, "0", std::nullopt},
      {"integer 0", DefaultsValue{std::int64_t{0}}, false, 0, 0.0, "0", std::nullopt},
      {"integer -7", DefaultsValue{std::int64_t{-7}}, true, -7, -7.0, "-7", std::nullopt},
      {"integer max", DefaultsValue{kMaxInteger}, true, kMaxInteger, 9223372036854775808.0,
       "9223372036854775807", std::nullopt},
      {"double 0", DefaultsValue{0.0}, false, 0, 0.0, "0", std::nullopt},
      {"double 0.5", DefaultsValue{0.5}, true, 0, 0.5, "0.5", std::nullopt},
      {"double 5.0", DefaultsValue{5.0}, true, 5, 5.0, "5", std::nullopt},
      {"double 2.9 truncates", DefaultsValue{2.9}, true, 2, 2.9, "2.9", std::nullopt},
      {"double -2.9 truncates toward zero", DefaultsValue{-2.9}, true, -2, -2.9, "-2.9",
       std::nullopt},
      {"double 2^63 saturates", DefaultsValue{9223372036854775808.0}, true, kMaxInteger,
       9223372036854775808.0, "9223372036854775808", std::nullopt},
      {"double -2^63 fits exactly", DefaultsValue{-9223372036854775808.0}, true, kMinInteger,
       -9223372036854775808.0, "-9223372036854775808", std::nullopt},
      {"double 1e300 saturates", DefaultsValue{1e300}, true, kMaxInteger, 1e300, "1e+300",
       std::nullopt},
      {"double -1e300 saturates", DefaultsValue{-1e300}, true, kMinInteger, -1e300, "-1e+300",
       std::nullopt},
      {"double infinity saturates", DefaultsValue{kInfinity}, true, kMaxInteger, kInfinity, "inf",
       std::nullopt},
      {"double NaN reads as integer 0", DefaultsValue{kNaN}, true, 0, kNaN, "nan", std::nullopt},
      {"text YES", DefaultsValue{std::string("YES")}, true, 0, 0.0, "YES", bytesOf("YES")},
      {"text yes", DefaultsValue{std::string("yes")}, true, 0, 0.0, "yes", bytesOf("yes")},
      {"text true", DefaultsValue{std::string("true")}, true, 0, 0.0, "true", bytesOf("true")},
      {"text T", DefaultsValue{std::string("T")}, true, 0, 0.0, "T", bytesOf("T")},
      {"text with leading space", DefaultsValue{std::string(" y")}, true, 0, 0.0, " y",
       bytesOf(" y")},
      {"text NO", DefaultsValue{std::string("NO")}, false, 0, 0.0, "NO", bytesOf("NO")},
      {"text false", DefaultsValue{std::string("false")}, false, 0, 0.0, "false", bytesOf("false")},
      {"text 1", DefaultsValue{std::string("1")}, true, 1, 1.0, "1", bytesOf("1")},
      {"text 0", DefaultsValue{std::string("0")}, false, 0, 0.0, "0", bytesOf("0")},
      {"text 007", DefaultsValue{std::string("007")}, true, 7, 7.0, "007", bytesOf("007")},
      {"text number then letters", DefaultsValue{std::string("  42abc")}, true, 42, 42.0, "  42abc",
       bytesOf("  42abc")},
      {"text -3.7", DefaultsValue{std::string("-3.7")}, true, -3, -3.7, "-3.7", bytesOf("-3.7")},
      {"text 0.5 has integer part 0", DefaultsValue{std::string("0.5")}, false, 0, 0.5, "0.5",
       bytesOf("0.5")},
      {"text +12", DefaultsValue{std::string("+12")}, true, 12, 12.0, "+12", bytesOf("+12")},
      {"text 1e3", DefaultsValue{std::string("1e3")}, true, 1, 1000.0, "1e3", bytesOf("1e3")},
      {"text .25", DefaultsValue{std::string(".25")}, false, 0, 0.25, ".25", bytesOf(".25")},
      {"text huge integer saturates", DefaultsValue{std::string("99999999999999999999")}, true,
       kMaxInteger, 1e20, "99999999999999999999", bytesOf("99999999999999999999")},
      {"text huge negative integer saturates", DefaultsValue{std::string("-99999999999999999999")},
       true, kMinInteger, -1e20, "-99999999999999999999", bytesOf("-99999999999999999999")},
      {"text integer minimum", DefaultsValue{std::string("-9223372036854775808")}, true,
       kMinInteger, -9223372036854775808.0, "-9223372036854775808",
       bytesOf("-9223372036854775808")},
      {"text beyond double range", DefaultsValue{std::string("1e999")}, true, 1, kInfinity, "1e999",
       bytesOf("1e999")},
      {"text inf is no number", DefaultsValue{std::string("inf")}, false, 0, 0.0, "inf",
       bytesOf("inf")},
      {"text hexadecimal reads its leading 0", DefaultsValue{std::string("0x1A")}, false, 0, 0.0,
       "0x1A", bytesOf("0x1A")},
      {"text sign alone", DefaultsValue{std::string("-")}, false, 0, 0.0, "-", bytesOf("-")},
      {"text empty", DefaultsValue{std::string()}, false, 0, 0.0, "", Bytes{}},
      {"text unicode", DefaultsValue{std::string("h\xC3\xA9")}, false, 0, 0.0, "h\xC3\xA9",
       Bytes{'h', 0xC3, 0xA9}},
      {"data", DefaultsValue{Bytes{1, 2}}, false, 0, 0.0, std::nullopt, Bytes{1, 2}},
      {"string array", DefaultsValue{StringArray{"1"}}, false, 0, 0.0, std::nullopt, std::nullopt},
      {"string map", DefaultsValue{StringMap{{"a", "1"}}}, false, 0, 0.0, std::nullopt,
       std::nullopt},
      {"string array map", DefaultsValue{StringArrayMap{{"a", {"1"}}}}, false, 0, 0.0, std::nullopt,
       std::nullopt},
  };
}

// Exact equality, except that two NaNs count as the same value.
bool sameDouble(double left, double right) {
  return (std::isnan(left) && std::isnan(right)) || left == right;
}

TEST(UserDefaultsConversionTest, TypedReadsFollowThePlatformRules) {
  for (const auto& row : conversionCases()) {
    SCOPED_TRACE(row.name);
    sim::MemoryUserDefaults defaults;
    // Missing rows store nothing, so every read returns the result for an absent key.
    if (row.stored) defaults.set("key", *row.stored);
    EXPECT_EQ(defaults.contains("key"), row.stored.has_value());
    EXPECT_EQ(defaults.boolValue("key"), row.asBool);
    EXPECT_EQ(defaults.integerValue("key"), row.asInteger);
    const double asDouble = defaults.doubleValue("key");
    // Both values are printed on failure because the NaN-aware check alone would not show them.
    EXPECT_TRUE(sameDouble(asDouble, row.asDouble)) << asDouble << " vs " << row.asDouble;
    EXPECT_EQ(defaults.stringValue("key"), row.asString);
    EXPECT_EQ(defaults.dataValue("key"), row.asData);
  }
}

TEST(UserDefaultsConversionTest, CollectionReadsTakeOnlyTheirOwnType) {
  sim::MemoryUserDefaults defaults;
  defaults.set("array", StringArray{"a", "b"});
  defaults.set("map", StringMap{{"k", "v"}});
  defaults.set("arrayMap", StringArrayMap{{"k", {"v", "w"}}});
  // A plain string is stored too, so that the reads below show text is not taken as any
  // collection.
  defaults.setString("text", "a");

  EXPECT_EQ(defaults.stringArrayValue("array"), (StringArray{"a", "b"}));
  EXPECT_EQ(defaults.stringMapValue("map"), (StringMap{{"k", "v"}}));
  EXPECT_EQ(defaults.stringArrayMapValue("arrayMap"), (StringArrayMap{{"k", {"v", "w"}}}));

  // Each collection read is tried on the other three stored keys and on an absent key, and must
  // give nullopt rather than an empty collection.
  for (const char* key : {"map", "arrayMap", "text", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(defaults.stringArrayValue(key), std::nullopt);
  }
  for (const char* key : {"array", "arrayMap", "text", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(defaults.stringMapValue(key), std::nullopt);
  }
  for (const char* key : {"array", "map", "text", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(defaults.stringArrayMapValue(key), std::nullopt);
  }
}

}  // namespace
}  // namespace clikora::platform
