#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "devices/catalog_matching.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_driver_factory.hpp"

namespace clikora {
namespace {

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

}  // namespace
}  // namespace clikora
