/*
 * Checks the JSON coding layer with a Swatch record that mixes a UUID, a string, an integer, an
 * optional date, an enum and an int array. Coder<Swatch> writes the fields in order through
 * ObjectWriter and reads them back through ObjectReader. EnumCoding<Shade> maps the enum to and
 * from its raw strings. The tests cover field order and omitted optionals, a round trip, the
 * looser forms the reader accepts, a table of documents that must throw DecodeError, and exact
 * integer bounds.
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace clikora {
namespace {

enum class Shade { light, dark };

struct Swatch {
  Uuid id;
  std::string name;
  int weight = 0;
  std::optional<Date> created;
  Shade shade = Shade::light;
  std::vector<int> sizes;
  // Defaulted equality lets the round trip compare whole records.
  bool operator==(const Swatch&) const = default;
};

}  // namespace

template <>
struct json::EnumCoding<Shade> {
  static std::string_view toRaw(Shade shade) { return shade == Shade::light ? "light" : "dark"; }
  // Any other string gives nullopt. The "dim" case in the failure table shows that decoding then
  // throws DecodeError.
  static std::optional<Shade> fromRaw(std::string_view raw) {
    if (raw == "light") return Shade::light;
    if (raw == "dark") return Shade::dark;
    return std::nullopt;
  }
};

template <>
struct json::Coder<Swatch> {
  static Value encode(const Swatch& swatch) {
    return ObjectWriter()
        .field("id", swatch.id)
        .field("name", swatch.name)
        .field("weight", swatch.weight)
        .field("created", swatch.created)
        .field("shade", swatch.shade)
        .field("sizes", swatch.sizes)
        .take();
  }
  // A braced initializer evaluates its elements left to right, so the keys are read in the listed
  // order. Any missing or mistyped required key throws.
  static Swatch decode(const Value& value) {
    const ObjectReader reader(value);
    return Swatch{reader.required<Uuid>("id"),     reader.required<std::string>("name"),
                  reader.required<int>("weight"),  reader.optional<Date>("created"),
                  reader.required<Shade>("shade"), reader.requiredArray<int>("sizes")};
  }
};

namespace {

const char* const kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Builds an object with every required key except weight. Each failure case then adds only the
// fields under test, and document("") lacks weight altogether.
std::string document(const std::string& fields) {
  return std::string(R"({"id":")") + kId + R"(","name":"a","shade":"dark","sizes":[1])" + fields +
         "}";
}

TEST(JsonCodingTest, EncodesInFieldOrderAndLeavesOutAbsentOptionals) {
  Swatch swatch{*Uuid::parse(kId), "a", 3, std::nullopt, Shade::dark, {1, 2}};
  // Because created is nullopt, its key is left out of the output entirely rather than written as
  // null.
  EXPECT_EQ(
      json::encodeDocument(swatch),
      std::string(R"({"id":")") + kId + R"(","name":"a","weight":3,"shade":"dark","sizes":[1,2]})");
  // With created set, decoding the encoded text gives back an equal swatch.
  swatch.created = Date{12.5};
  EXPECT_EQ(json::decodeDocument<Swatch>(json::encodeDocument(swatch)), swatch);
}

TEST(JsonCodingTest, ReadsTheDefaultEncodersForms) {
  // A lower-case UUID, an integral double for an integer, null for an absent optional.
  const auto swatch = json::decodeDocument<Swatch>(
      R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"a","weight":4.0,)"
      R"("created":null,"shade":"light","sizes":[]})");
  // toString writes upper case, so the lower-case id read from the document compares equal to kId.
  EXPECT_EQ(swatch.id.toString(), kId);
  EXPECT_EQ(swatch.weight, 4);
  EXPECT_FALSE(swatch.created.has_value());
}

TEST(JsonCodingTest, StrictFailureTable) {
  const std::string cases[] = {
      document(""),                                  // missing required key
      document(R"(,"weight":"3")"),                  // string for an integer
      document(R"(,"weight":true)"),                 // bool for an integer
      document(R"(,"weight":3.5)"),                  // fraction for an integer
      document(R"(,"weight":9223372036854775808)"),  // 2^63 overflows int
      document(R"(,"weight":1e400)"),                // not finite
      document(R"(,"weight":null)"),                 // null for a required key
      document(R"(,"weight":1,"created":"today")"),  // wrong type for a present optional
      R"({"id":"nope","name":"a","weight":1,"shade":"dark","sizes":[]})",
      std::string(R"({"id":")") + kId + R"(","name":"a","weight":1,"shade":"dim","sizes":[]})",
      std::string(R"({"id":")") + kId + R"(","name":"a","weight":1,"shade":"dark","sizes":["1"]})",
      R"([1,2])",
      R"({"id":)",                                    // truncated
      "{\"id\":\"\xff\xfe\"}",                        // not UTF-8
      std::string(100, '[') + std::string(100, ']'),  // nested too deeply
  };
  for (const auto& text : cases) {
    EXPECT_THROW((void)json::decodeDocument<Swatch>(text), json::DecodeError) << text;
  }
}

TEST(JsonCodingTest, IntegerBoundsAreExact) {
  // 4294967295 is 2^32 - 1, the largest uint32. One more than that, and -1, both throw.
  EXPECT_EQ(json::decodeInteger<std::uint32_t>(json::Value(4294967295U)), 4294967295U);
  EXPECT_THROW(json::decodeInteger<std::uint32_t>(json::Value(4294967296ULL)), json::DecodeError);
  EXPECT_THROW(json::decodeInteger<std::uint32_t>(json::Value(-1)), json::DecodeError);
  // 9223372036854775808.0 is 2^63, one past the int64 maximum, so it throws. Its negative is
  // exactly the int64 minimum and decodes.
  EXPECT_THROW(json::decodeInteger<std::int64_t>(json::Value(9223372036854775808.0)),
               json::DecodeError);
  EXPECT_EQ(json::decodeInteger<std::int64_t>(json::Value(-9223372036854775808.0)),
            std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace clikora
