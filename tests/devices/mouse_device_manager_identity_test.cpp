/*
 * Checks the identity helpers in mouse_hid and the fields of the records the manager publishes.
 * The device helper connects and opens a simulated HID device with optional elements and ancestor
 * property maps, so the helpers can read properties, element values and entries above the device.
 * Other tests fill the catalog, connect mice and start the manager, then read records by product
 * name.
 */
#include "devices/mouse_device_manager_identity.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using platform::hid::PropertyMap;

class DeviceIdentity : public ::testing::Test {
 protected:
  // The ancestors are property maps the helpers consult after the device's own, as the battery and
  // DPI cases show.
  std::shared_ptr<sim::SimHidDevice> device(PropertyMap properties,
                                            std::vector<sim::SimHidElement> elements = {},
                                            std::vector<PropertyMap> ancestors = {}) {
    auto made = harness.connect(std::move(properties), std::move(elements), std::move(ancestors));
    made->open();
    return made;
  }
  testing::DeviceManagerHarness harness;
};

// Sources are tried in order: the trimmed physical unique id, then the serial with vendor and
// product in decimal (0x46d is 1133, 0xc52b is 50475, missing ids give 0), then the device
// address, then a device| fallback. Blank strings count as absent and a non-string serial is
// ignored. The fallback names an unnamed mouse Unknown Mouse with an empty transport.
TEST_F(DeviceIdentity, FirstPresentSourceNamesTheMouse) {
  struct Case {
    PropertyMap properties;
    std::string identity;
  };
  const std::vector<Case> cases = {
      {{{"PhysicalDeviceUniqueID", std::string(" AB-12 ")}, {"SerialNumber", std::string("S")}},
       "physical|AB-12"},
      {{{"SerialNumber", std::string("S1")},
        {"VendorID", std::int64_t{0x46d}},
        {"ProductID", std::int64_t{0xc52b}},
        {"DeviceAddress", std::string("aa")}},
       "serial|1133|50475|S1"},
      {{{"SerialNumber", std::string("S1")}}, "serial|0|0|S1"},
      {{{"PhysicalDeviceUniqueID", std::string("  ")}, {"DeviceAddress", std::string("aa:bb")}},
       "address|aa:bb"},
      {{{"VendorID", std::int64_t{1}},
        {"ProductID", std::int64_t{2}},
        {"LocationID", std::int64_t{3}},
        {"Transport", std::string("USB")},
        {"Product", std::string("Mouse")}},
       "device|1|2|3|USB|Mouse"},
      {{{"Product", std::string(" \t")}, {"SerialNumber", std::int64_t{5}}},
       "device|0|0|0||Unknown Mouse"},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(mouse_hid::deviceIdentifier(*device(testCase.properties)), testCase.identity);
}

// Either Bluetooth transport spelling gives bluetooth. A USB device is a wireless receiver when
// its product or manufacturer name marks it so. No transport gives unknown.
TEST_F(DeviceIdentity, ConnectionTypeFromTransportAndNames) {
  using Type = MouseConnectionType;
  struct Case {
    std::optional<std::string> transport;
    std::string product;
    std::optional<std::string> manufacturer;
    Type type;
  };
  const std::vector<Case> cases = {
      {"Bluetooth Low Energy", "Wireless Mouse", std::nullopt, Type::bluetooth},
      {"BLE", "Mouse", std::nullopt, Type::bluetooth},
      {"USB", "USB Receiver", std::nullopt, Type::wirelessReceiver},
      {"USB", "G502", "Logitech LIGHTSPEED", Type::wirelessReceiver},
      {"USB", "Gaming Mouse", std::nullopt, Type::usb},
      {std::nullopt, "Mouse", std::nullopt, Type::unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mouse_hid::connectionType(c.transport, c.product, c.manufacturer), c.type)
        << c.product;
}

// The device's own properties come first, then ancestors. A value outside 0 to 100 moves on to the
// next key, so 120 falls through to BatteryLevel 40, while 0 is valid.
TEST_F(DeviceIdentity, BatteryPrefersValidPropertiesThenTheRegistryThenElements) {
  EXPECT_EQ(mouse_hid::batteryPercent(*device({{"BatteryPercent", std::int64_t{0}}})), 0);
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {}, {{{"BatteryPercent", std::int64_t{70}}}})),
            70);
  // Out of range: the next key is tried.
  EXPECT_EQ(mouse_hid::batteryPercent(*device(
                {{"BatteryPercent", std::int64_t{120}}, {"BatteryLevel", std::int64_t{40}}})),
            40);

  // Element values are scaled over the element's range: with 0 to 255, 128 gives 50, 64 gives 25,
  // and 255 or the out-of-range 400 give 100.
  const platform::hid::Element battery{7, 6, 0x20, 0, 255};
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {{battery, 128}})), 50);
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {{battery, 255}})), 100);
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {{battery, 400}})), 100);
  // An element whose range is a single value cannot be scaled, so it is skipped for the next
  // element.
  const platform::hid::Element flat{8, 6, 0x20, 5, 5};
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {{flat, 5}, {battery, 64}})), 25);
  // Scaling over the full int64 range must not overflow; its maximum gives 100.
  const platform::hid::Element extreme{9, 6, 0x20, INT64_MIN, INT64_MAX};
  EXPECT_EQ(mouse_hid::batteryPercent(*device({}, {{extreme, INT64_MAX}})), 100);

  // A failing element read gives no battery at all.
  auto failing = device({}, {{battery, 128}});
  failing->fail(sim::SimHidOperation::elementValue, platform::hid::Status::ioError);
  EXPECT_EQ(mouse_hid::batteryPercent(*failing), std::nullopt);
}

// A zero DPI is skipped for MouseDPI 1600 on the device, before the ancestor's 999. Values of
// 65536 or more read as 16.16 fixed point, so 65536 is 1 and 800*65536 is 800, while 65535 is kept
// whole.
TEST_F(DeviceIdentity, DPIReadsPropertiesRegistryAndFixedPoint) {
  EXPECT_EQ(mouse_hid::dpi(*device({{"DPI", std::int64_t{0}}, {"MouseDPI", std::int64_t{1600}}}, {},
                                   {{{"DPI", std::int64_t{999}}}})),
            1600);
  EXPECT_EQ(mouse_hid::dpi(*device({{"DPI", std::int64_t{65535}}})), 65535);
  EXPECT_EQ(mouse_hid::dpi(*device({{"DPI", std::int64_t{65536}}})), 1);
  EXPECT_EQ(mouse_hid::dpi(*device({{"PointerResolution", std::int64_t{800} * 65536}})), 800);
  EXPECT_EQ(mouse_hid::dpi(*device({}, {}, {{{"HIDPointerResolution", std::int64_t{400}}}})), 400);
  EXPECT_EQ(mouse_hid::dpi(*device({})), std::nullopt);
}

// The expected 2 is usages 1 and 2 on page 9. The repeated usage 2 counts once, and neither usage
// 0 nor the page-1 element counts.
TEST_F(DeviceIdentity, ButtonCountCountsDistinctButtonUsages) {
  EXPECT_EQ(mouse_hid::buttonCount(*device({}, {{{1, 9, 1, 0, 1}, 0},
                                                {{2, 9, 2, 0, 1}, 0},
                                                {{3, 9, 2, 0, 1}, 0},
                                                {{4, 9, 0, 0, 1}, 0},
                                                {{5, 1, 3, 0, 1}, 0}})),
            2);
}

// Each case mouse gets a product id and location equal to its position from 1, so the expected set
// {7, 8} names the last two cases. Trackpad or internal names, the Built-In flag, FIFO or SPI
// transports and a plain keyboard are all left out.
TEST_F(DeviceIdentity, OnlyExternalMiceAreListed) {
  struct Case {
    PropertyMap extra;
    bool listed;
  };
  const std::vector<Case> cases = {
      {{{"Product", std::string("Magic TrackPad")}}, false},
      {{{"Product", std::string("Internal pointer")}}, false},
      {{{"Built-In", true}}, false},
      {{{"Transport", std::string("FIFO")}}, false},
      {{{"Transport", std::string("SPI")}}, false},
      {{{"Product", std::string("Keyboard")}}, false},
      {{{"Product", std::string("Keyboard and Mouse")}}, true},
      {{{"Product", std::string("Pro Mouse")}}, true},
  };
  std::int64_t location = 1;
  for (const auto& c : cases) {
    auto properties = testing::mouseProperties(0x1234, location, location, "Mouse");
    ++location;
    for (const auto& [key, value] : c.extra) properties[key] = value;
    harness.connect(properties);
  }
  harness.start();
  std::set<std::int64_t> listed;
  for (const auto& record : harness.manager->connectedDevices.get())
    listed.insert(*record.productID);
  EXPECT_EQ(listed, (std::set<std::int64_t>{7, 8}));
}

// The kernel names no maker for a Bluetooth HID device: a catalogued mouse takes
// its vendor's, and a maker the system names is kept.
TEST_F(DeviceIdentity, AMouseWithNoMakerTakesItsCatalogVendorsMaker) {
  // Catalog rows are keyed by ids written as 0x hex text. A catalogued Bluetooth mouse with no
  // Manufacturer shows its vendor's maker, and a maker the system gives is kept. An uncatalogued
  // mouse, or a vendor with no known maker, shows none.
  struct Case {
    std::string product;
    std::int64_t vendorID;
    std::int64_t productID;
    bool catalogued;
    std::optional<std::string> systemMaker;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"Razer Orochi V2", 0x1532, 0x95, true, std::nullopt, "Razer"},
      {"MX Master 3", 0x046D, 0xB023, true, std::nullopt, "Logitech"},
      {"Rival 3", 0x1038, 0x1824, true, std::nullopt, "SteelSeries"},
      {"Named Razer", 0x1532, 0x96, true, "Razer Inc.", "Razer Inc."},
      {"Uncatalogued Razer", 0x1532, 0x97, false, std::nullopt, std::nullopt},
      {"Other Vendor", 0x1234, 0x98, true, std::nullopt, std::nullopt},
  };
  const auto hex = [](std::int64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
  };
  for (const Case& c : cases) {
    if (c.catalogued)
      harness.catalog.devices.push_back(
          testing::catalogRow(c.product, hex(c.vendorID), hex(c.productID), std::nullopt));
    auto properties = testing::mouseProperties(c.vendorID, c.productID, c.productID, c.product);
    properties["Transport"] = std::string("Bluetooth Low Energy");
    if (c.systemMaker) properties["Manufacturer"] = *c.systemMaker;
    harness.connect(properties);
  }
  harness.start();
  for (const Case& c : cases)
    EXPECT_EQ(harness.record(c.product).manufacturer, c.shown) << c.product;
}

// One record gathers HID properties, the row's model name and the elements' button count. With no
// driver bound, the driver id is empty, the polling rate cannot change and the mouse counts as
// connected. Its id is serial|4660|1|SN1 because 0x1234 is 4660.
TEST_F(DeviceIdentity, RecordCarriesPropertiesCatalogNameAndConnectionState) {
  harness.catalog.devices.push_back(testing::catalogRow("pro", "1234", "0001", std::nullopt));
  auto properties = testing::mouseProperties(0x1234, 0x1, 0x14100000, "Pro Mouse", "SN1");
  properties["Manufacturer"] = std::string("Maker");
  properties["VersionNumber"] = std::int64_t{0x0102};
  properties["MaxInputReportSize"] = std::int64_t{8};
  properties["DPI"] = std::int64_t{1200};
  harness.connect(properties, {{{1, 9, 1, 0, 1}, 0}, {{2, 9, 2, 0, 1}, 0}});
  harness.start();
  const auto& record = harness.record("Pro Mouse");
  EXPECT_EQ(record.id, "serial|4660|1|SN1");
  EXPECT_EQ(record.modelName, "pro model");
  EXPECT_EQ(record.manufacturer, "Maker");
  EXPECT_EQ(record.catalogID, "pro");
  EXPECT_EQ(record.driverID, std::nullopt);
  EXPECT_FALSE(record.driverActive);
  EXPECT_EQ(record.connectionType, MouseConnectionType::usb);
  EXPECT_EQ(record.isConnected, true);
  EXPECT_EQ(record.rawTransport, "USB");
  EXPECT_EQ(record.dpi, 1200);
  EXPECT_EQ(record.buttonCount, 2);
  EXPECT_EQ(record.versionNumber, 0x0102);
  EXPECT_EQ(record.locationID, 0x14100000);
  EXPECT_EQ(record.primaryUsagePage, 1);
  EXPECT_EQ(record.maxInputReportSize, 8);
  EXPECT_EQ(record.maxOutputReportSize, std::nullopt);
  EXPECT_FALSE(record.canChangePollingRate);
}

// Both mice bind the row's driver, which reports connection state. The mouse named as a receiver
// starts with an unknown connection, while the corded one counts as connected.
TEST_F(DeviceIdentity, ReceiverMouseWithAConnectionReportingDriverStartsUndetermined) {
  harness.catalog.devices.push_back(testing::catalogRow("bt", "1532", "0001", "razer-bluetooth"));
  harness.drivers.onBuild = [](testing::FakeDriver& driver) {
    driver.configure([](auto& answers) { answers.reportsConnectionState = true; });
  };
  harness.connect(testing::mouseProperties(0x1532, 0x1, 1, "Wireless Receiver"));
  harness.connect(testing::mouseProperties(0x1532, 0x1, 2, "Corded"));
  harness.start();
  EXPECT_EQ(harness.record("Wireless Receiver").isConnected, std::nullopt);
  EXPECT_EQ(harness.record("Corded").isConnected, true);
  EXPECT_EQ(harness.record("Corded").driverID, "razer-bluetooth");
}

}  // namespace
}  // namespace clikora
