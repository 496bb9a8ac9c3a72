#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devices/catalog_matching.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_driver_factory.hpp"

namespace clikora {
namespace {

using namespace std::chrono_literals;

std::string shippedCatalogText() {
  std::ifstream file(std::string(CLIKORA_RESOURCE_DIR) + "/DeviceCatalog.json", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ShippedCatalog, DecodesWithKnownDriversAndNoDuplicates) {
  const auto catalog = DeviceCatalog::decode(shippedCatalogText());
  ASSERT_TRUE(catalog) << "resources/DeviceCatalog.json does not decode";
  EXPECT_EQ(catalog->schemaVersion, 2);
  ASSERT_FALSE(catalog->protocolFamilies.empty());
  ASSERT_FALSE(catalog->devices.empty());

  std::set<std::string> familyIDs;
  for (const auto& family : catalog->protocolFamilies) {
    EXPECT_TRUE(familyIDs.insert(family.id).second) << "duplicate family " << family.id;
    EXPECT_TRUE(MouseDeviceDriverFactory::attachment(family.driver)) << family.id;
    EXPECT_FALSE(family.match.matchingDictionary().empty()) << family.id;
  }

  std::set<std::string> rowIDs;
  std::set<std::pair<std::int64_t, std::int64_t>> identities;
  for (const auto& row : catalog->devices) {
    EXPECT_TRUE(rowIDs.insert(row.id).second) << "duplicate row " << row.id;
    if (row.driver) {
      EXPECT_TRUE(MouseDeviceDriverFactory::attachment(*row.driver)) << row.id;
    }
    const auto vendor = catalog::hexValue(row.match.vendorID);
    const auto product = catalog::hexValue(row.match.productID);
    ASSERT_TRUE(vendor && product) << row.id;
    EXPECT_TRUE(*vendor == 0x046d || *vendor == 0x1532 || *vendor == 0x1038) << row.id;
    EXPECT_TRUE(identities.insert({*vendor, *product}).second) << "duplicate ids " << row.id;
    EXPECT_TRUE(row.name) << row.id;
    EXPECT_FALSE(row.configuration().dpiOptions.empty()) << row.id;
    if (row.transactionID) {
      EXPECT_TRUE(catalog::transactionIDValue(row.transactionID)) << row.id;
    }
  }
  for (const auto& family : catalog->protocolFamilies) {
    if (family.transactionID) {
      EXPECT_TRUE(catalog::transactionIDValue(family.transactionID)) << family.id;
    }
  }

  // The protocol manager is given a dictionary for every family of a vendor interface.
  EXPECT_EQ(catalog->protocolMatchingDictionaries().size(), 3u);
}

// The transaction id and polling rates each Razer mouse answers to, as the
// open-source Razer driver sends them for its DPI, polling, stage and battery
// commands (a wrong byte makes the mouse ignore every request), how long it needs
// before its reply (none: the driver's default), and whether it is wired only (so
// never asked for a battery).
struct RazerRowFacts {
  const char* rowID;
  std::int64_t productID;
  std::uint8_t transactionID;
  std::vector<std::int64_t> pollingRates;
  std::optional<std::chrono::milliseconds> replyDelay = std::nullopt;
  bool wiredOnly = false;
};

TEST(ShippedCatalog, RazerRowsCarryTheTransactionIDsAndRatesTheMiceAnswerTo) {
  const std::vector<std::int64_t> standardRates{125, 500, 1000};
  const std::vector<RazerRowFacts> facts{
      {"razer-deathadder-v2", 0x0084, 0x3F, standardRates, std::nullopt, true},
      {"razer-deathadder-v2-pro-wired", 0x007C, 0x3F, standardRates, 60ms},
      {"razer-deathadder-v2-pro-wireless", 0x007D, 0x3F, standardRates, 60ms},
      {"razer-viper", 0x0078, 0xFF, standardRates, std::nullopt, true},
      {"razer-viper-ultimate-wired", 0x007A, 0xFF, standardRates, 60ms},
      {"razer-viper-ultimate-wireless", 0x007B, 0xFF, standardRates, 60ms},
      {"razer-viper-mini", 0x008A, 0xFF, standardRates, std::nullopt, true},
      {"razer-basilisk-v2", 0x0085, 0x1F, standardRates, std::nullopt, true},
      {"razer-basilisk-v3", 0x0099, 0x1F, standardRates, std::nullopt, true},
      // Sets its rate with another command pair the driver does not speak.
      {"razer-deathadder-v3", 0x00B2, 0x1F, {}, std::nullopt, true},
      {"razer-deathadder-v3-pro-wired", 0x00B6, 0x1F, standardRates},
      {"razer-deathadder-v3-pro-wireless", 0x00B7, 0x1F, standardRates},
      {"razer-viper-v2-pro-wired", 0x00A5, 0x1F, standardRates},
      {"razer-viper-v2-pro-wireless", 0x00A6, 0x1F, standardRates},
  };
  const auto catalog = DeviceCatalog::decode(shippedCatalogText());
  ASSERT_TRUE(catalog);

  for (const auto& expected : facts) {
    SCOPED_TRACE(expected.rowID);
    const auto row = std::find_if(catalog->devices.begin(), catalog->devices.end(),
                                  [&](const auto& entry) { return entry.id == expected.rowID; });
    ASSERT_NE(row, catalog->devices.end());
    EXPECT_EQ(catalog::hexValue(row->match.vendorID), 0x1532);
    EXPECT_EQ(catalog::hexValue(row->match.productID), expected.productID);
    EXPECT_EQ(row->driver, "razer-vendor-90");
    const auto configuration = row->configuration();
    EXPECT_EQ(configuration.transactionID, expected.transactionID);
    EXPECT_EQ(configuration.pollingRateOptions, expected.pollingRates);
    EXPECT_EQ(configuration.replyDelay, expected.replyDelay);
    EXPECT_EQ(configuration.wiredOnly, expected.wiredOnly);
  }
}

TEST(ShippedCatalog, SteelSeriesRateListsOnlyHoldRatesTheRateFrameEncodesRight) {
  // The version-2 rate frame carries 1000 / rate; the mice read 3 as 250 Hz and 4
  // as 125 Hz, so only 500 and 1000 Hz come out as asked.
  const auto catalog = DeviceCatalog::decode(shippedCatalogText());
  ASSERT_TRUE(catalog);
  int versionTwoRows = 0;
  for (const auto& row : catalog->devices) {
    if (row.driver != "steelseries" || row.protocolVersion != 2) continue;
    SCOPED_TRACE(row.id);
    ++versionTwoRows;
    EXPECT_EQ(row.configuration().pollingRateOptions, (std::vector<std::int64_t>{500, 1000}));
  }
  EXPECT_EQ(versionTwoRows, 2);  // Rival 310 and Sensei 310
}

}  // namespace
}  // namespace clikora
