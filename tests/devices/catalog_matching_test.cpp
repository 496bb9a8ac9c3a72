/*
 * Tests how HIDMatchDefinition compares catalog match fields with a HID device's properties, and
 * how DeviceCatalog uses those comparisons. The catalog picks a family or row, ranks them, decides
 * support levels and builds matching dictionaries for a device manager. The fixture connects each
 * property map to a SimHidSystem and keeps every device it makes, so the references it hands out
 * stay valid for the whole test. Identity texts are read as hex numbers, the bus is compared with
 * the Transport text, and report sizes with the Max*ReportSize properties. Ties in specificity go
 * to the later catalog entry.
 */
#include "devices/catalog_matching.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devices/device_catalog.hpp"
#include "hid_test_support.hpp"

namespace clikora {
namespace {

using platform::hid::MatchingDictionary;
using platform::hid::PropertyMap;
using testing::SimHidSystem;

class CatalogMatching : public ::testing::Test {
 protected:
  // Each call connects a new device, kept alive by devices_ until the fixture ends.
  const platform::hid::Device& device(PropertyMap properties) {
    devices_.push_back(system_.connect(std::move(properties)));
    return *devices_.back();
  }

  SimHidSystem system_;
  std::vector<std::shared_ptr<sim::SimHidDevice>> devices_;
};

HIDMatchDefinition busMatch(std::string bus) {
  HIDMatchDefinition match;
  match.bus = std::move(bus);
  return match;
}

// The support level stays absent unless one is passed.
ProtocolFamilyDefinition family(std::string id, std::string driver, HIDMatchDefinition match,
                                std::optional<DeviceSupportLevel> level = std::nullopt) {
  ProtocolFamilyDefinition result;
  result.id = std::move(id);
  result.driver = std::move(driver);
  result.match = std::move(match);
  result.supportLevel = level;
  return result;
}

// Unlike family(), the driver here may be absent, as a catalog row allows.
CatalogDeviceDefinition row(std::string id, std::optional<std::string> driver,
                            HIDMatchDefinition match,
                            std::optional<DeviceSupportLevel> level = std::nullopt) {
  CatalogDeviceDefinition result;
  result.id = std::move(id);
  result.driver = std::move(driver);
  result.match = std::move(match);
  result.supportLevel = level;
  return result;
}

// Either text may be absent, which leaves that field unconstrained.
HIDMatchDefinition ids(std::optional<std::string> vendor, std::optional<std::string> product) {
  HIDMatchDefinition match;
  match.vendorID = std::move(vendor);
  match.productID = std::move(product);
  return match;
}

// The bus is compared with the Transport text without regard to case. "usb" needs the whole text
// to be USB, so a trailing space fails. "bluetooth" takes any transport that contains Bluetooth,
// or that is BLE. Bus names such as spi or "ble", an empty bus and a missing transport all fail.
TEST_F(CatalogMatching, BusFollowsTheTransportText) {
  struct Case {
    std::optional<std::string> transport;
    std::string bus;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"USB", "usb", true},
      {"USB", "USB", true},
      {"usb", "Usb", true},
      {"USB ", "usb", false},
      {"USB", "bluetooth", false},
      {"Bluetooth", "bluetooth", true},
      {"Bluetooth Low Energy", "BLUETOOTH", true},
      {"BLE", "bluetooth", true},
      {"over bluetooth link", "bluetooth", true},
      {"Bluetooth", "ble", false},
      {"Bluetooth", "", false},
      {"SPI", "spi", false},
      {std::nullopt, "usb", false},
  };
  // Each case connects a fresh device, so no properties carry over between cases.
  for (const auto& testCase : cases) {
    PropertyMap properties;
    if (testCase.transport) properties["Transport"] = *testCase.transport;
    const auto& hid = device(std::move(properties));
    EXPECT_EQ(busMatch(testCase.bus).matches(hid), testCase.matches)
        << testCase.transport.value_or("<none>") << " / " << testCase.bus;
  }
  // Without a transport text only matches without a bus pass.
  const auto& noTransport = device({{"Transport", std::int64_t{1}}, {"VendorID", 0x1532}});
  EXPECT_FALSE(busMatch("usb").matches(noTransport));
  EXPECT_TRUE(ids("1532", std::nullopt).matches(noTransport));
}

// All three spellings read as the same number, and each gives a one-key dictionary holding the
// integer, not the text.
TEST_F(CatalogMatching, IdentityTextsReadAsHexNumbers) {
  const auto& hid = device(testing::usbDevice(0x1a2b, 0x0001));
  for (const char* text : {"1a2b", "1A2B", "0x1a2b"}) {
    EXPECT_TRUE(ids(text, std::nullopt).matches(hid)) << text;
    EXPECT_EQ(ids(text, std::nullopt).matchingDictionary(),
              (MatchingDictionary{{"VendorID", std::int64_t{0x1a2b}}}));
  }
  // An unreadable text constrains nothing and adds no key, yet still counts.
  const auto unreadable = ids("0X1A2B", std::nullopt);
  EXPECT_TRUE(unreadable.matches(device(testing::usbDevice(0x9999, 1))));
  EXPECT_TRUE(unreadable.matchingDictionary().empty());
  // 4 is the vendor field's weight in the specificity table below.
  EXPECT_EQ(unreadable.specificity(), 4);

  // The device's product is 0x0001, so a match naming product 2 fails.
  EXPECT_FALSE(ids("1a2c", std::nullopt).matches(hid));
  EXPECT_FALSE(ids(std::nullopt, "2").matches(hid));
  // A property of the wrong kind is no number.
  EXPECT_FALSE(ids("1a2b", std::nullopt).matches(device({{"VendorID", std::string("6699")}})));
}

// minimumOutputReportSize needs MaxOutputReportSize at or above it, and outputReportSize needs it
// equal. With no property at all, a minimum of 0 still passes, but a minimum of 20 or an exact
// size fails. Each size that is named must be present, so the feature match fails when the input
// size is missing.
TEST_F(CatalogMatching, ReportSizes) {
  HIDMatchDefinition minimum;
  minimum.minimumOutputReportSize = 0;
  EXPECT_TRUE(minimum.matches(device({})));
  minimum.minimumOutputReportSize = 20;
  EXPECT_FALSE(minimum.matches(device({})));
  EXPECT_FALSE(minimum.matches(device({{"MaxOutputReportSize", std::int64_t{19}}})));
  EXPECT_TRUE(minimum.matches(device({{"MaxOutputReportSize", std::int64_t{20}}})));
  EXPECT_TRUE(minimum.matches(device({{"MaxOutputReportSize", std::int64_t{64}}})));

  HIDMatchDefinition exact;
  exact.outputReportSize = 20;
  EXPECT_TRUE(exact.matches(device({{"MaxOutputReportSize", std::int64_t{20}}})));
  EXPECT_FALSE(exact.matches(device({{"MaxOutputReportSize", std::int64_t{64}}})));
  EXPECT_FALSE(exact.matches(device({})));

  HIDMatchDefinition feature;
  feature.featureReportSize = 90;
  feature.inputReportSize = 8;
  EXPECT_TRUE(feature.matches(device(
      {{"MaxFeatureReportSize", std::int64_t{90}}, {"MaxInputReportSize", std::int64_t{8}}})));
  EXPECT_FALSE(feature.matches(device({{"MaxFeatureReportSize", std::int64_t{90}}})));
}

// The full match fails here, while matchesIdentity looks only at the bus and ids and passes,
// unless the product id differs.
TEST_F(CatalogMatching, IdentityMatchLooksOnlyAtBusAndIds) {
  HIDMatchDefinition match = ids("1532", "0084");
  match.bus = "usb";
  match.primaryUsagePage = "ff00";
  match.featureReportSize = 90;
  const auto& mouse = device(testing::usbDevice(0x1532, 0x0084));
  EXPECT_FALSE(match.matches(mouse));
  EXPECT_TRUE(match.matchesIdentity(mouse));
  EXPECT_FALSE(match.matchesIdentity(device(testing::usbDevice(0x1532, 0x0085))));
}

TEST(CatalogSpecificity, WeighsEachPresentField) {
  struct Case {
    const char* field;
    // Captureless lambdas convert to this plain function pointer, so one case sets its field on a
    // fresh definition and again on the shared one.
    void (*set)(HIDMatchDefinition&);
    std::int64_t weight;
  };
  const std::vector<Case> cases = {
      {"bus", [](HIDMatchDefinition& m) { m.bus = "usb"; }, 2},
      {"vendorID", [](HIDMatchDefinition& m) { m.vendorID = "46d"; }, 4},
      {"productID", [](HIDMatchDefinition& m) { m.productID = "not hex"; }, 16},
      {"primaryUsagePage", [](HIDMatchDefinition& m) { m.primaryUsagePage = "ff00"; }, 8},
      {"primaryUsage", [](HIDMatchDefinition& m) { m.primaryUsage = "1"; }, 8},
      {"inputReportSize", [](HIDMatchDefinition& m) { m.inputReportSize = 0; }, 4},
      {"outputReportSize", [](HIDMatchDefinition& m) { m.outputReportSize = 20; }, 4},
      {"featureReportSize", [](HIDMatchDefinition& m) { m.featureReportSize = 90; }, 4},
      {"minimumOutputReportSize", [](HIDMatchDefinition& m) { m.minimumOutputReportSize = 20; }, 2},
  };
  HIDMatchDefinition all;
  EXPECT_EQ(all.specificity(), 0);
  // A field scores as soon as it is present, whatever its value, so "not hex" and a size of 0
  // still count. All nine together give 2+4+16+8+8+4+4+4+2 = 52.
  for (const auto& testCase : cases) {
    HIDMatchDefinition single;
    testCase.set(single);
    EXPECT_EQ(single.specificity(), testCase.weight) << testCase.field;
    testCase.set(all);
  }
  EXPECT_EQ(all.specificity(), 52);
}

TEST_F(CatalogMatching, MostSpecificWinsAndTheLaterOfEquals) {
  const auto& receiver = device({{"VendorID", 0x046d},
                                 {"ProductID", 0xc52b},
                                 {"PrimaryUsagePage", 0xff00},
                                 {"PrimaryUsage", 0x0001}});
  HIDMatchDefinition usage;
  usage.primaryUsagePage = "ff00";
  usage.primaryUsage = "1";                // specificity 16
  const auto byIds = ids("046d", "c52b");  // specificity 20

  DeviceCatalog catalog;
  catalog.protocolFamilies = {family("ids", "logitech-hidpp", byIds),
                              family("usage", "logitech-hidpp", usage)};
  // The id family outranks the usage family, so swapping their order below leaves the result
  // unchanged.
  EXPECT_EQ(catalog.protocolFamily(receiver)->id, "ids");
  std::swap(catalog.protocolFamilies[0], catalog.protocolFamilies[1]);
  EXPECT_EQ(catalog.protocolFamily(receiver)->id, "ids");

  catalog.protocolFamilies = {family("first", "logitech-hidpp", usage),
                              family("second", "logitech-hidpp", usage),
                              family("other", "logitech-hidpp", ids("1532", std::nullopt))};
  // The two usage families tie, and the later one wins; "other" names another vendor and does not
  // match at all.
  EXPECT_EQ(catalog.protocolFamily(receiver)->id, "second");

  catalog.devices = {row("a", std::nullopt, ids("046d", std::nullopt)),
                     row("b", std::nullopt, ids("046D", std::nullopt)),
                     row("c", std::nullopt, ids("1532", std::nullopt))};
  // "046d" and "046D" read as the same number, so rows a and b tie and b, the later one, is
  // picked.
  EXPECT_EQ(catalog.deviceDefinition(receiver)->id, "b");
  EXPECT_FALSE(catalog.deviceDefinition(device(testing::usbDevice(0x1038, 1))));
  EXPECT_FALSE(DeviceCatalog::empty().protocolFamily(receiver));
}

// Only rows whose driver equals the one asked for take part, and an absent driver picks only
// driverless rows. Among the rows whose bus and ids fit, the most specific wins, and fields
// outside the identity still add to the rank.
TEST_F(CatalogMatching, IdentityLookupByDriver) {
  const auto& mouse = device(testing::usbDevice(0x1532, 0x0084));
  HIDMatchDefinition withUsage = ids("1532", "0084");
  withUsage.primaryUsagePage = "ff00";  // not looked at, but ranks the row

  DeviceCatalog catalog;
  catalog.devices = {row("no product", "razer-vendor-90", ids("1532", std::nullopt)),
                     row("plain", std::nullopt, ids("1532", "0084")),
                     row("razer", "razer-vendor-90", withUsage),
                     row("razer later", "razer-vendor-90", ids("1532", "0084")),
                     row("other driver", "steelseries", ids("1532", "0084"))};
  // "razer" beats the later "razer later" only because its usage page adds weight.
  EXPECT_EQ(catalog.deviceDefinitionMatchingIdentity(mouse, "razer-vendor-90")->id, "razer");
  EXPECT_EQ(catalog.deviceDefinitionMatchingIdentity(mouse, std::nullopt)->id, "plain");
  EXPECT_EQ(catalog.deviceDefinitionMatchingIdentity(mouse, "steelseries")->id, "other driver");
  EXPECT_FALSE(catalog.deviceDefinitionMatchingIdentity(mouse, "logitech-hidpp"));

  catalog.devices = {row("no product", "razer-vendor-90", ids("1532", std::nullopt))};
  // A row without a product id is not taken, even when it is the only one for the driver.
  EXPECT_FALSE(catalog.deviceDefinitionMatchingIdentity(mouse, "razer-vendor-90"));
}

// A row's own level comes first; a row that names a driver but no level reads as experimental.
// Otherwise the first family whose driver equals the bound one decides, and a family without a
// level reads as experimental. With no such family or no driver, the level is basic.
TEST(CatalogSupportLevel, FollowsRowThenDriverThenFamily) {
  DeviceCatalog catalog;
  catalog.protocolFamilies = {
      family("bare", "logitech-hidpp", {}),
      family("verified", "logitech-hidpp", {}, DeviceSupportLevel::verified),
      family("razer", "razer-vendor-90", {}, DeviceSupportLevel::verified),
  };
  const auto levelled = row("r", std::nullopt, {}, DeviceSupportLevel::basic);
  const auto driven = row("r", "steelseries", {});
  const auto plain = row("r", std::nullopt, {});
  using Level = DeviceSupportLevel;
  struct Case {
    const char* name;
    std::optional<CatalogDeviceDefinition> definition;
    std::optional<std::string> driverID;
    Level expected;
  };
  const std::vector<Case> cases = {
      {"row level wins", levelled, "razer-vendor-90", Level::basic},
      {"row driver without level", driven, "razer-vendor-90", Level::experimental},
      {"row driver, no bound driver", driven, std::nullopt, Level::experimental},
      {"plain row falls to the family", plain, "razer-vendor-90", Level::verified},
      {"first family of the driver decides", std::nullopt, "logitech-hidpp", Level::experimental},
      {"no family names the driver", std::nullopt, "steelseries", Level::basic},
      {"no row, no driver", std::nullopt, std::nullopt, Level::basic},
      {"plain row, no driver", plain, std::nullopt, Level::basic},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(catalog.supportLevel(testCase.definition, testCase.driverID), testCase.expected)
        << testCase.name;
}

TEST(CatalogSupportLevel, TitlesAndWrites) {
  EXPECT_EQ(title(DeviceSupportLevel::basic), "Catalog-recognized");
  EXPECT_EQ(title(DeviceSupportLevel::experimental), "Protocol detected");
  EXPECT_EQ(title(DeviceSupportLevel::verified), "Hardware-verified");
  EXPECT_FALSE(allowsWrites(DeviceSupportLevel::basic));
  EXPECT_FALSE(allowsWrites(DeviceSupportLevel::experimental));
  // Only the verified level allows writes, and the level text is read with case.
  EXPECT_TRUE(allowsWrites(DeviceSupportLevel::verified));
  EXPECT_EQ(deviceSupportLevelFromString("verified"), DeviceSupportLevel::verified);
  EXPECT_FALSE(deviceSupportLevelFromString("Verified"));
}

// Each present, readable field becomes a key with an integer value, and the bus text comes out as
// "USB". A feature size of 0 still adds its key, while minimumOutputReportSize adds none.
TEST(CatalogMatchingDictionary, AddsUsableFieldsOnly) {
  HIDMatchDefinition match;
  match.bus = "UsB";
  match.vendorID = "046d";
  match.productID = "0xc08b";
  match.primaryUsagePage = "ff00";
  match.primaryUsage = "2";
  match.inputReportSize = 20;
  match.outputReportSize = 20;
  match.featureReportSize = 0;
  match.minimumOutputReportSize = 20;
  EXPECT_EQ(match.matchingDictionary(), (MatchingDictionary{
                                            {"Transport", std::string("USB")},
                                            {"VendorID", std::int64_t{0x046d}},
                                            {"ProductID", std::int64_t{0xc08b}},
                                            {"PrimaryUsagePage", std::int64_t{0xff00}},
                                            {"PrimaryUsage", std::int64_t{2}},
                                            {"MaxInputReportSize", std::int64_t{20}},
                                            {"MaxOutputReportSize", std::int64_t{20}},
                                            {"MaxFeatureReportSize", std::int64_t{0}},
                                        }));
  // A bluetooth bus adds no Transport key, so only the vendor remains.
  HIDMatchDefinition bluetooth = ids("1532", std::nullopt);
  bluetooth.bus = "bluetooth";
  EXPECT_EQ(bluetooth.matchingDictionary(),
            (MatchingDictionary{{"VendorID", std::int64_t{0x1532}}}));
}

// The razer-bluetooth and corsair entries give no dictionary, whether they are rows or families,
// and neither does the driverless row.
TEST(CatalogProtocolDictionaries, OrderAndContent) {
  const MatchingDictionary logitech{{"VendorID", std::int64_t{0x046d}}};
  const MatchingDictionary razer{{"VendorID", std::int64_t{0x1532}}};
  const MatchingDictionary steelseries{{"VendorID", std::int64_t{0x1038}}};
  const MatchingDictionary rival{{"VendorID", std::int64_t{0x1038}},
                                 {"ProductID", std::int64_t{0x1720}}};

  DeviceCatalog catalog;
  catalog.devices = {
      row("rival", "steelseries", ids("1038", "1720")),
      row("razer row", "razer-vendor-90", ids("1532", "0084")),
      row("bluetooth row", "razer-bluetooth", ids("1532", "0095")),
      row("unknown row", "corsair", ids("1b1c", "1b2e")),
      row("driverless", std::nullopt, ids("046d", "c08b")),
  };
  catalog.protocolFamilies = {
      family("razer", "razer-vendor-90", ids("1532", std::nullopt)),
      family("razer bluetooth", "razer-bluetooth", ids("1532", std::nullopt)),
      family("unknown", "corsair", ids("1b1c", std::nullopt)),
      family("logitech", "logitech-hidpp", ids("046d", std::nullopt)),
  };
  // Families first in catalog order; then rows whose driver no family serves.
  EXPECT_EQ(catalog.protocolMatchingDictionaries(),
            (std::vector<MatchingDictionary>{razer, logitech, rival}));

  // With a family for the driver, the row adds nothing.
  catalog.protocolFamilies.push_back(family("steelseries", "steelseries", ids("1038", {})));
  EXPECT_EQ(catalog.protocolMatchingDictionaries(),
            (std::vector<MatchingDictionary>{razer, logitech, steelseries}));

  // Repeats stay.
  catalog.protocolFamilies.push_back(family("razer again", "razer-vendor-90", ids("1532", {})));
  // A second family of the same driver adds its identical dictionary again instead of merging it.
  EXPECT_EQ(catalog.protocolMatchingDictionaries().size(), 4u);

  EXPECT_TRUE(DeviceCatalog::empty().protocolMatchingDictionaries().empty());
}

TEST(CatalogProtocolDictionaries, NeverMatchEveryDevice) {
  // No field here adds a key: the bluetooth bus adds none, the upper-case "0X" makes the vendor
  // text unreadable, and a minimum size is never written to a dictionary.
  HIDMatchDefinition unusable;
  unusable.bus = "bluetooth";
  unusable.vendorID = "0X046D";
  unusable.minimumOutputReportSize = 20;

  DeviceCatalog catalog;
  catalog.protocolFamilies = {family("empty", "logitech-hidpp", {}),
                              family("unusable", "logitech-hidpp", unusable)};
  catalog.devices = {row("empty row", "razer-vendor-90", {}),
                     row("g502", "logitech-hidpp", ids("046d", "c08b"))};
  // The families give nothing a manager could match with, so they are left out and
  // the Logitech row speaks for its driver; the empty row is left out too.
  EXPECT_EQ(catalog.protocolMatchingDictionaries(),
            (std::vector<MatchingDictionary>{
                {{"VendorID", std::int64_t{0x046d}}, {"ProductID", std::int64_t{0xc08b}}}}));
}

}  // namespace
}  // namespace clikora
