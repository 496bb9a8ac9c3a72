/*
 * Checks that DeviceCatalog::decode accepts or refuses whole JSON documents and fills every field
 * of the format, and how the catalog helpers turn text into numbers and driver settings. The
 * decoding table starts from one valid document built by catalogWith and breaks a single part per
 * case. Each refusal therefore shows that one bad nested value fails the whole document instead of
 * being skipped. Further tables fix how hex text becomes a 64-bit number or a transaction byte,
 * how a DPI range expands into capped stages, and how a row or family becomes a
 * MouseDriverConfiguration.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/catalog_matching.hpp"
#include "devices/device_catalog.hpp"
#include "platform/sim/sim_bundle.hpp"

namespace clikora {
namespace {

// Edge values for the hex readers and for hostile DPI ranges, where a plain minimum plus step
// would overflow.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// A valid document whose parts the table below breaks one at a time.
std::string catalogWith(const std::string& families, const std::string& devices,
                        const std::string& version = "2") {
  // The version is spliced in as raw JSON text, so a case can write it as 2.0, as a quoted string
  // or as a number past 64 bits; families and devices are spliced the same way, as list elements.
  return R"({"schemaVersion":)" + version + R"(,"protocolFamilies":[)" + families +
         R"(],"devices":[)" + devices + "]}";
}

// A family needs an id, a driver and a match object; this one passes every check, so each case can
// swap in one broken part.
const std::string kFamily =
    R"({"id":"razer","driver":"razer-vendor-90","match":{"vendorID":"1532"}})";
// A row needs only an id and a match; unlike a family, it may leave out the driver.
const std::string kRow = R"({"id":"row","match":{"productID":"0084"}})";

struct DecodeCase {
  const char* name;
  std::string document;
  bool accepted;
};

// Each case is judged only by whether decode returns a value, so one bad element anywhere must
// empty the whole result.
TEST(CatalogDecoding, AcceptsOrRejectsWholeDocuments) {
  const std::string valid = catalogWith(kFamily, kRow);
  // Versions 1 and 2 pass, including 2 written as 2.0; 0, 3, -1, 2.5, quoted text and a value past
  // 64 bits fail. Null reads as absent for optional members such as supportLevel, dpiRange and
  // receivers, but fails for required ones: devices, a family's driver, a row's match. Typed
  // members need their exact JSON kind: ids and transaction ids as text, sizes, delays and
  // versions as numbers, wiredOnly as a boolean. Unknown keys are ignored.
  const std::vector<DecodeCase> cases = {
      {"valid", valid, true},
      {"empty lists", catalogWith("", ""), true},
      {"schema version 1", catalogWith(kFamily, kRow, "1"), true},
      {"schema version written 2.0", catalogWith("", "", "2.0"), true},
      {"schema version 0", catalogWith(kFamily, kRow, "0"), false},
      {"schema version 3", catalogWith(kFamily, kRow, "3"), false},
      {"schema version -1", catalogWith("", "", "-1"), false},
      {"schema version 2.5", catalogWith("", "", "2.5"), false},
      {"schema version as text", catalogWith("", "", R"("2")"), false},
      {"schema version beyond 64 bits", catalogWith("", "", "9223372036854775808"), false},
      {"empty document", "", false},
      {"not JSON", "DeviceCatalog", false},
      {"truncated", valid.substr(0, valid.size() / 2), false},
      {"trailing garbage", valid + "}", false},
      {"root is an array", "[" + valid + "]", false},
      {"root is null", "null", false},
      {"no schema version", R"({"protocolFamilies":[],"devices":[]})", false},
      {"no families", R"({"schemaVersion":2,"devices":[]})", false},
      {"devices null", R"({"schemaVersion":2,"protocolFamilies":[],"devices":null})", false},
      {"devices an object", R"({"schemaVersion":2,"protocolFamilies":[],"devices":{}})", false},
      {"device element not an object", catalogWith("", "1"), false},
      {"device element null", catalogWith("", "null"), false},
      {"family without driver", catalogWith(R"({"id":"f","match":{}})", ""), false},
      {"family driver null", catalogWith(R"({"id":"f","driver":null,"match":{}})", ""), false},
      {"row without id", catalogWith("", R"({"match":{}})"), false},
      {"row id a number", catalogWith("", R"({"id":7,"match":{}})"), false},
      {"row without match", catalogWith("", R"({"id":"r"})"), false},
      {"row match null", catalogWith("", R"({"id":"r","match":null})"), false},
      {"row match empty object", catalogWith("", R"({"id":"r","match":{}})"), true},
      {"row match an array", catalogWith("", R"({"id":"r","match":[]})"), false},
      {"support level capitalised",
       catalogWith("", R"({"id":"r","supportLevel":"Verified","match":{}})"), false},
      {"support level unknown", catalogWith("", R"({"id":"r","supportLevel":"beta","match":{}})"),
       false},
      {"support level null reads as absent",
       catalogWith("", R"({"id":"r","supportLevel":null,"match":{}})"), true},
      {"polling rate element text",
       catalogWith("", R"({"id":"r","match":{},"pollingRateOptions":[125,"500"]})"), false},
      {"polling rate element null",
       catalogWith("", R"({"id":"r","match":{},"pollingRateOptions":[125,null]})"), false},
      {"polling rate element fractional",
       catalogWith("", R"({"id":"r","match":{},"pollingRateOptions":[125.5]})"), false},
      {"vendor id as a number", catalogWith("", R"({"id":"r","match":{"vendorID":5426}})"), false},
      {"report size as text", catalogWith("", R"({"id":"r","match":{"featureReportSize":"90"}})"),
       false},
      {"transaction id as a number", catalogWith("", R"({"id":"r","match":{},"transactionID":31})"),
       false},
      {"family transaction id as a number",
       catalogWith(R"({"id":"f","driver":"d","match":{},"transactionID":255})", ""), false},
      {"protocol version as text",
       catalogWith("", R"({"id":"r","match":{},"protocolVersion":"2"})"), false},
      {"dpi range without step",
       catalogWith("", R"({"id":"r","match":{},"dpiRange":{"minimum":1,"maximum":2}})"), false},
      {"dpi range null reads as absent",
       catalogWith("", R"({"id":"r","match":{},"dpiRange":null})"), true},
      {"dpi options not a list", catalogWith("", R"({"id":"r","match":{},"dpiOptions":800})"),
       false},
      {"unknown keys ignored",
       catalogWith(R"({"id":"f","driver":"d","comment":"x","match":{"note":[1]}})",
                   R"({"id":"r","match":{},"//":{"a":1}})"),
       true},
      {"invalid UTF-8 in a text", catalogWith("", "{\"id\":\"\xff\",\"match\":{}}"), false},
      {"reply delay as text",
       catalogWith("", R"({"id":"r","match":{},"replyDelayMilliseconds":"60"})"), false},
      {"wired only as a number", catalogWith("", R"({"id":"r","match":{},"wiredOnly":1})"), false},
      {"receivers null reads as none",
       R"({"schemaVersion":2,"protocolFamilies":[],"devices":[],"receivers":null})", true},
      {"receivers not a list",
       R"({"schemaVersion":2,"protocolFamilies":[],"devices":[],"receivers":{}})", false},
      {"receiver without driver",
       R"({"schemaVersion":2,"protocolFamilies":[],"devices":[],"receivers":[{"id":"x","match":{}}]})",
       false},
  };
  // The case name goes into the failure message, so a failing entry can be told apart inside the
  // loop.
  for (const auto& testCase : cases) {
    EXPECT_EQ(DeviceCatalog::decode(testCase.document).has_value(), testCase.accepted)
        << testCase.name;
  }
}

// Version 1 shows that an older document still decodes every field. Hex texts such as "0x1532",
// "ff00" and "1f" are kept as written, so the expected structs compare them as strings.
TEST(CatalogDecoding, ReadsEveryFieldOfTheFormat) {
  const auto catalog = DeviceCatalog::decode(R"({
    "schemaVersion": 1,
    "protocolFamilies": [{
      "id": "fam", "driver": "razer-vendor-90", "supportLevel": "verified",
      "match": {"bus": "USB", "vendorID": "0x1532", "featureReportSize": 90},
      "pollingRateOptions": [125, 500, 1000], "transactionID": "0x3F"
    }],
    "devices": [{
      "id": "row", "name": "Mouse", "driver": "steelseries", "supportLevel": "basic",
      "match": {"productID": "1720", "primaryUsagePage": "ff00", "primaryUsage": "1",
                "inputReportSize": 64, "outputReportSize": 65, "minimumOutputReportSize": 31},
      "pollingRateOptions": [1000], "transactionID": "1f", "protocolVersion": 2,
      "dpiOptions": [800, 1600], "dpiRange": {"minimum": 100, "maximum": 200, "step": 50},
      "replyDelayMilliseconds": 60, "wiredOnly": true
    }],
    "receivers": [{
      "id": "rx", "name": "Receiver", "driver": "logitech-hidpp",
      "match": {"bus": "usb", "vendorID": "0x046D", "productID": "0xC539"}
    }]
  })");
  // Later lines dereference the catalog, so a failed decode stops the test here.
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->schemaVersion, 1);

  ProtocolFamilyDefinition family;
  family.id = "fam";
  family.driver = "razer-vendor-90";
  family.supportLevel = DeviceSupportLevel::verified;
  family.match.bus = "USB";
  family.match.vendorID = "0x1532";
  family.match.featureReportSize = 90;
  family.pollingRateOptions = std::vector<std::int64_t>{125, 500, 1000};
  family.transactionID = "0x3F";
  // Whole structs are compared, so any member the document did not name must still equal its
  // default.
  EXPECT_EQ(catalog->protocolFamilies, std::vector{family});

  CatalogDeviceDefinition row;
  row.id = "row";
  row.name = "Mouse";
  row.driver = "steelseries";
  row.supportLevel = DeviceSupportLevel::basic;
  row.match.productID = "1720";
  row.match.primaryUsagePage = "ff00";
  row.match.primaryUsage = "1";
  row.match.inputReportSize = 64;
  row.match.outputReportSize = 65;
  row.match.minimumOutputReportSize = 31;
  row.pollingRateOptions = std::vector<std::int64_t>{1000};
  row.transactionID = "1f";
  row.protocolVersion = 2;
  row.dpiOptions = std::vector<std::int64_t>{800, 1600};
  row.dpiRange = CatalogDPIRange{100, 200, 50};
  row.replyDelayMilliseconds = 60;
  row.wiredOnly = true;
  EXPECT_EQ(catalog->devices, std::vector{row});

  CatalogReceiverDefinition receiver;
  receiver.id = "rx";
  receiver.name = "Receiver";
  receiver.driver = "logitech-hidpp";
  receiver.match.bus = "usb";
  receiver.match.vendorID = "0x046D";
  receiver.match.productID = "0xC539";
  EXPECT_EQ(catalog->receivers, std::vector{receiver});
  // What a driver talks to: the rows that name a driver, then the receivers.
  EXPECT_EQ(catalog->drivenDevices(), (std::vector{row.match, receiver.match}));
}

// bundled reads DeviceCatalog.json from the bundle; with no such resource it returns
// DeviceCatalog::empty(), whose schema version is 2.
TEST(CatalogDecoding, BundledCatalogFallsBackToEmpty) {
  sim::SimBundle bundle;
  EXPECT_EQ(DeviceCatalog::bundled(bundle), DeviceCatalog::empty());
  EXPECT_EQ(DeviceCatalog::bundled(bundle).schemaVersion, 2);

  // decode refuses a version-3 document, so bundled falls back to the empty catalog instead of
  // loading part of it.
  bundle.resources["DeviceCatalog.json"] = catalogWith(kFamily, kRow, "3");
  EXPECT_EQ(DeviceCatalog::bundled(bundle), DeviceCatalog::empty());

  // A valid older document is used as it is and keeps its version of 1.
  bundle.resources["DeviceCatalog.json"] = catalogWith(kFamily, kRow, "1");
  const auto loaded = DeviceCatalog::bundled(bundle);
  EXPECT_EQ(loaded.schemaVersion, 1);
  EXPECT_EQ(loaded.protocolFamilies.size(), 1u);
  EXPECT_EQ(loaded.devices.size(), 1u);
}

// The sign comes after any "0x" has been taken out, so "0x-1" reads as -1 but "+-1" fails. The
// prefix must use a lower-case x, while digits may be either case. The signed value must fit
// int64_t: -8000000000000000 fits and 8000000000000000 does not. Leading zeros do not count
// towards the length, and spaces or a bare sign fail.
TEST(CatalogHexText, ReadsSignedSixtyFourBitNumbers) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::int64_t>>> cases = {
      {"1a2b", 0x1a2b},
      {"1A2B", 0x1a2b},
      {"0x1a2b", 0x1a2b},
      {"0X1A2B", std::nullopt},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {"-0", 0},
      {"+1f", 0x1f},
      {"-1f", -0x1f},
      {"0x0x1F", 0x1f},
      {"10x1", 0x11},  // "0x" is removed wherever it stands
      {"00xx", std::nullopt},
      {"0x-1", -1},
      {"7fffffffffffffff", kInt64Max},
      {"8000000000000000", std::nullopt},
      {"-8000000000000000", kInt64Min},
      {"-8000000000000001", std::nullopt},
      {"10000000000000000", std::nullopt},  // 17 digits
      {"00000000000000001", 1},             // 17 digits, leading zeros
      {"ffffffffffffffffffffffffffffffff", std::nullopt},
      {" 1F", std::nullopt},
      {"1F ", std::nullopt},
      {"g", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // value_or gives the absent case a label in the failure output.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(catalog::hexValue(text), expected) << text.value_or("<absent>");
}

// Here the number must also fit one unsigned byte: "100" is 256 and fails, and "-1" fails too,
// while "-0" gives 0 and "FF" after many leading zeros still gives 255. As with hexValue, "0X" and
// a trailing newline fail.
TEST(CatalogHexText, ReadsTransactionIDBytes) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::uint8_t>>> cases = {
      {"0x1F", 0x1f},
      {"1f", 0x1f},
      {"0X1F", std::nullopt},
      {"100", std::nullopt},  // 256
      {"FF", 0xff},
      {"0x00", 0x00},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-0", 0},
      {"-1", std::nullopt},
      {"+0A", 0x0a},
      {"0x0x1F", 0x1f},
      {"000000000000000000000FF", 0xff},
      {"1F\n", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(catalog::transactionIDValue(text), expected) << text.value_or("<absent>");
}

// Stages run from the minimum upward by the step and stop at the last one not above the maximum:
// 400..1100 step 300 gives 400, 700 and 1000, since 1300 is past 1100. A minimum of zero or below,
// a maximum under the minimum, or a step of zero or below gives no stages.
TEST(CatalogDPIRange, ListsStagesWithinBounds) {
  struct Case {
    CatalogDPIRange range;
    std::vector<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {{400, 1000, 300}, {400, 700, 1000}},
      {{400, 1100, 300}, {400, 700, 1000}},
      {{400, 400, 100}, {400}},
      {{0, 1000, 100}, {}},
      {{-100, 1000, 100}, {}},
      {{400, 300, 100}, {}},
      {{400, 1000, 0}, {}},
      {{400, 1000, -50}, {}},
      // Hostile ranges: no overflow, nothing above the DPI cap.
      {{100, kInt64Max, kInt64Max}, {100}},
      {{kInt64Max - 1, kInt64Max, 1}, {}},
      {{65535, 70000, 1}, {65535}},
      {{65536, 70000, 1}, {}},
      {{60000, kInt64Max, 1000}, {60000, 61000, 62000, 63000, 64000, 65000}},
      {{kInt64Min, kInt64Max, kInt64Max}, {}},
  };
  // The hostile rows set the top stage at 65535. So 65536 gives nothing, and 60000 by 1000 stops
  // at 65000. With a step of kInt64Max, 100 is the only stage even though 100 plus the step would
  // overflow.
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.range.options(), testCase.expected)
        << testCase.range.minimum << ".." << testCase.range.maximum << " step "
        << testCase.range.step;
  }
}

// The count has its own cap. Stepping by 1 from 1 would reach 65535 stages, but the list stops at
// maximumOptionCount; a last value of 1024 shows the list is full from 1 up.
TEST(CatalogDPIRange, CapsTheNumberOfStages) {
  const auto options = CatalogDPIRange{1, kInt64Max, 1}.options();
  ASSERT_EQ(options.size(), CatalogDPIRange::maximumOptionCount);
  EXPECT_EQ(options.front(), 1);
  EXPECT_EQ(options.back(), 1024);
}

// configuration() turns a row's text and numbers into driver settings. The transaction id text
// becomes a byte, and the protocol version is copied across.
TEST(CatalogConfiguration, TakesDriverSettingsFromRowsAndFamilies) {
  CatalogDeviceDefinition row;
  row.dpiOptions = std::vector<std::int64_t>{};
  row.dpiRange = CatalogDPIRange{100, 300, 100};
  row.transactionID = "0x3F";
  row.protocolVersion = 3;
  // Explicit options win over the range, even when empty; the range still gives the step.
  auto configuration = row.configuration();
  EXPECT_TRUE(configuration.dpiOptions.empty());
  EXPECT_EQ(configuration.dpiStep, 100);
  EXPECT_EQ(configuration.transactionID, 0x3F);
  EXPECT_EQ(configuration.protocolVersion, 3);

  row.dpiOptions = std::vector<std::int64_t>{1600, 800, 1600};
  // Explicit options pass through untouched, so the duplicate and the falling order stay.
  EXPECT_EQ(row.configuration().dpiOptions, (std::vector<std::int64_t>{1600, 800, 1600}));

  row.dpiOptions.reset();
  // With the options absent, the range fills them: 100..300 step 100 gives 100, 200 and 300.
  EXPECT_EQ(row.configuration().dpiOptions, (std::vector<std::int64_t>{100, 200, 300}));

  // A range starting at zero gives no stages, so the options are empty, yet its step of 100 still
  // reaches the configuration.
  row.dpiRange = CatalogDPIRange{0, 1000, 100};
  EXPECT_TRUE(row.configuration().dpiOptions.empty());
  EXPECT_EQ(row.configuration().dpiStep, 100);

  // A row with nothing set must give exactly MouseDriverConfiguration::empty().
  EXPECT_EQ(CatalogDeviceDefinition{}.configuration(), MouseDriverConfiguration::empty());

  // The model's reply wait, taken only within 1 to 1000 ms; wired only when it says so.
  using std::chrono::milliseconds;
  // Each pair is the catalog value and the wait expected from it; both ends of the range are kept,
  // while 0, -5 and 1001 give no wait.
  const std::pair<std::optional<std::int64_t>, std::optional<milliseconds>> delays[] = {
      {60, milliseconds(60)}, {1, milliseconds(1)}, {1000, milliseconds(1000)},  {0, std::nullopt},
      {-5, std::nullopt},     {1001, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& [catalogValue, wait] : delays) {
    row.replyDelayMilliseconds = catalogValue;
    EXPECT_EQ(row.configuration().replyDelay, wait) << catalogValue.value_or(-1);
  }
  // wiredOnly has not been set yet, and unset reads as false.
  EXPECT_FALSE(row.configuration().wiredOnly);
  row.wiredOnly = false;
  EXPECT_FALSE(row.configuration().wiredOnly);
  row.wiredOnly = true;
  EXPECT_TRUE(row.configuration().wiredOnly);

  // A family never carries DPI settings or a protocol version, whatever its object holds.
  const auto catalog = DeviceCatalog::decode(catalogWith(
      R"({"id":"f","driver":"d","match":{},"pollingRateOptions":[500],"transactionID":"1f",
          "protocolVersion":2,"dpiOptions":[800],"dpiRange":{"minimum":1,"maximum":2,"step":1}})",
      ""));
  ASSERT_TRUE(catalog);
  // The family object decodes without error, yet only its polling rates and transaction byte reach
  // the configuration; the DPI fields and the protocol version stay at their defaults.
  MouseDriverConfiguration expected;
  expected.pollingRateOptions = {500};
  expected.transactionID = 0x1f;
  EXPECT_EQ(catalog->protocolFamilies.at(0).configuration(), expected);
}

}  // namespace
}  // namespace clikora
