/*
 * Tests how HID device properties are derived from sysfs chains and report descriptors, along with
 * the helpers behind them. Those helpers are the HID_ID parser, the USB and Bluetooth location
 * hashes, and the Bluetooth peripheral identifier. The parameterized chain test walks a fixed list
 * of identity keys and requires each to equal the case's expected value or to be absent, so an
 * extra key fails a case just as a wrong value does. Expected locations are computed with the same
 * helpers, except where a test pins a hash value.
 */
#include "platform/linux/udev_hid_properties.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/uuid.hpp"
#include "platform/bluetooth_peripheral_identifier.hpp"
#include "platform/hid_descriptor.hpp"
#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/udev_hid_fixtures.hpp"

namespace clikora::platform {
namespace {

using hid::PropertyMap;
using hid::PropertyValue;
namespace keys = hid::keys;

// One named chain case; the name becomes the gtest parameter suffix through caseName.
struct PropertyCase {
  std::string name;
  std::vector<SysfsNode> chain;
  // Expected identity properties; every other identity key must be absent.
  PropertyMap expected;
};

// Used by all three parameterized suites, whose case types each keep the test name in a field
// called name.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The receiver's HID_PHYS without its interface suffix, so both the receiver and its child on
// input2:1 are expected to get this value.
const std::int64_t receiverLocation = usbLocationID("usb-0000:00:14.0-2");
// If the address ever failed to parse, the cases would expect -1 while the properties carried no
// location, so those cases would fail rather than pass.
const std::int64_t bluetoothMouseLocation = bluetoothLocationID("d2:48:5a:11:22:33").value_or(-1);

class UdevHidProperties : public testing::TestWithParam<PropertyCase> {};

TEST_P(UdevHidProperties, MapsTheRecordedChain) {
  // Empty descriptor info, so that only the chain decides the identity keys checked here.
  const auto properties = hidDeviceProperties(GetParam().chain, hid::ReportDescriptorInfo{});
  // Keys outside this list, such as usages and report sizes, are not checked by this test.
  for (const auto key : {keys::vendorID, keys::productID, keys::transport, keys::builtIn,
                         keys::product, keys::manufacturer, keys::serialNumber, keys::versionNumber,
                         keys::locationID, keys::deviceAddress, keys::physicalDeviceUniqueID}) {
    const auto found = properties.find(key);
    const auto expected = GetParam().expected.find(key);
    if (expected == GetParam().expected.end()) {
      EXPECT_EQ(found, properties.end()) << key;
    } else {
      // ASSERT returns from the test when the key is missing, before found is dereferenced.
      ASSERT_NE(found, properties.end()) << key;
      EXPECT_EQ(found->second, expected->second) << key;
    }
  }
}

// VendorID and ProductID are the hex fields of HID_ID (0000C53F gives 0xC53F), and VersionNumber
// is bcdDevice read as hex (0200 gives 0x200). The wired serial is the USB one rather than
// HID_UNIQ, and an empty serial leaves SerialNumber out. Only the USB and Bluetooth cases get a
// LocationID. The Bluetooth device address comes out upper-case, and the two Bluetooth cases
// differ only in Transport. An I2C parent makes Built-In true, and an unreadable HID_ID drops
// vendor, product and transport but keeps the name.
INSTANTIATE_TEST_SUITE_P(
    Chains, UdevHidProperties,
    testing::Values(PropertyCase{"receiver",
                                 test::sysfs::receiver(),
                                 {{"VendorID", std::int64_t{0x46D}},
                                  {"ProductID", std::int64_t{0xC53F}},
                                  {"Transport", std::string("USB")},
                                  {"Built-In", false},
                                  {"Product", std::string("USB Receiver")},
                                  {"Manufacturer", std::string("Logitech")},
                                  {"VersionNumber", std::int64_t{0x2403}},
                                  {"LocationID", receiverLocation}}},
                    // The child names itself, keeps its serial and shares the receiver's
                    // location; its maker reads as the receiver it is reached through.
                    PropertyCase{"receiverChild",
                                 test::sysfs::receiverChild(),
                                 {{"VendorID", std::int64_t{0x46D}},
                                  {"ProductID", std::int64_t{0x4082}},
                                  {"Transport", std::string("USB")},
                                  {"Built-In", false},
                                  {"Product", std::string("Logitech MX Master 3")},
                                  {"Manufacturer", std::string("Logitech USB Receiver")},
                                  {"SerialNumber", std::string("4082-6e-5a-1c-03")},
                                  {"LocationID", receiverLocation}}},
                    PropertyCase{"wiredWithSerial",
                                 test::sysfs::wiredWithSerial(),
                                 {{"VendorID", std::int64_t{0x1532}},
                                  {"ProductID", std::int64_t{0x84}},
                                  {"Transport", std::string("USB")},
                                  {"Built-In", false},
                                  {"Product", std::string("Razer DeathAdder V2")},
                                  {"Manufacturer", std::string("Razer")},
                                  {"SerialNumber", std::string("PM2033H1234")},
                                  {"VersionNumber", std::int64_t{0x200}},
                                  {"LocationID", usbLocationID("usb-0000:00:14.0-3")}}},
                    PropertyCase{"classicBluetooth",
                                 test::sysfs::classicBluetooth(),
                                 {{"VendorID", std::int64_t{0x46D}},
                                  {"ProductID", std::int64_t{0xB023}},
                                  {"Transport", std::string("Bluetooth")},
                                  {"Built-In", false},
                                  {"Product", std::string("MX Master 3")},
                                  {"DeviceAddress", std::string("D2:48:5A:11:22:33")},
                                  {"PhysicalDeviceUniqueID",
                                   std::string("001A7DDA-7113-8000-8000-D2485A112233")},
                                  {"LocationID", bluetoothMouseLocation}}},
                    PropertyCase{"lowEnergyBluetooth",
                                 test::sysfs::lowEnergyBluetooth(),
                                 {{"VendorID", std::int64_t{0x46D}},
                                  {"ProductID", std::int64_t{0xB023}},
                                  {"Transport", std::string("Bluetooth Low Energy")},
                                  {"Built-In", false},
                                  {"Product", std::string("MX Master 3")},
                                  {"DeviceAddress", std::string("D2:48:5A:11:22:33")},
                                  {"PhysicalDeviceUniqueID",
                                   std::string("001A7DDA-7113-8000-8000-D2485A112233")},
                                  {"LocationID", bluetoothMouseLocation}}},
                    PropertyCase{"i2cTouchpad",
                                 test::sysfs::i2cTouchpad(),
                                 {{"VendorID", std::int64_t{0x4F3}},
                                  {"ProductID", std::int64_t{0x3140}},
                                  {"Transport", std::string("I2C")},
                                  {"Built-In", true},
                                  {"Product", std::string("ELAN0001:00 04F3:3140")}}},
                    PropertyCase{"unreadableID",
                                 test::sysfs::unreadableID(),
                                 {{"Built-In", false}, {"Product", std::string("Odd Device")}}}),
    caseName<PropertyCase>);

// With a parsed descriptor, the usage page, the usage and the largest report of each kind come
// from the descriptor. A report kind the descriptor lacks reads as 0, since at() would throw on an
// absent key.
TEST(UdevHidProperties, UsagesAndReportSizesComeFromTheDescriptor) {
  const auto descriptor = hid::parseReportDescriptor(test::descriptors::hidppInterface);
  const auto properties = hidDeviceProperties(test::sysfs::receiver(), descriptor);
  EXPECT_EQ(properties.at("PrimaryUsagePage"), PropertyValue{std::int64_t{0xFF00}});
  EXPECT_EQ(properties.at("PrimaryUsage"), PropertyValue{std::int64_t{1}});
  EXPECT_EQ(properties.at("MaxInputReportSize"), PropertyValue{std::int64_t{20}});
  EXPECT_EQ(properties.at("MaxOutputReportSize"), PropertyValue{std::int64_t{20}});
  EXPECT_EQ(properties.at("MaxFeatureReportSize"), PropertyValue{std::int64_t{0}});
}

TEST(UdevHidProperties, AncestorsNameTheReceiverThenTheUsbDevice) {
  // The HID node itself is not included, so for the child chain the entries are the receiver's HID
  // node, the USB interface and the USB device, in that order.
  const auto ancestors = hidAncestorProperties(test::sysfs::receiverChild());
  ASSERT_EQ(ancestors.size(), 3u);
  // The receiver node's ProductID is parsed from its HID_ID, while index 2 takes the same value
  // from idProduct.
  EXPECT_EQ(ancestors[0].at("ProductID"), PropertyValue{std::int64_t{0xC53F}});
  EXPECT_EQ(ancestors[0].at("Product"), PropertyValue{std::string("USB Receiver")});
  EXPECT_TRUE(ancestors[1].empty());  // the USB interface names nothing
  EXPECT_EQ(ancestors[2].at("VendorID"), PropertyValue{std::int64_t{0x46D}});
  EXPECT_EQ(ancestors[2].at("ProductID"), PropertyValue{std::int64_t{0xC53F}});
  EXPECT_EQ(ancestors[2].at("VersionNumber"), PropertyValue{std::int64_t{0x2403}});
  // An empty chain gives an empty list.
  EXPECT_TRUE(hidAncestorProperties({}).empty());
}

TEST(UsbLocationID, IsOnePerPortAndFixed) {
  const auto port = usbLocationID("usb-0000:00:14.0-2");
  // Everything from the first slash on is ignored, so every interface of one port gives the same
  // location.
  EXPECT_EQ(usbLocationID("usb-0000:00:14.0-2/input0"), port);
  EXPECT_EQ(usbLocationID("usb-0000:00:14.0-2/input2:3"), port);
  EXPECT_NE(usbLocationID("usb-0000:00:14.0-3/input0"), port);
  // FNV-1a of the empty text: the value does not depend on the build.
  EXPECT_EQ(usbLocationID("/input0"), std::int64_t{2166136261});
  // The value fits in 0..0xFFFFFFFF, so it is never negative.
  EXPECT_GE(port, 0);
  EXPECT_LE(port, std::int64_t{0xFFFFFFFF});
}

TEST(BluetoothLocationID, IsOnePerDeviceAddressAndFixed) {
  const auto location = bluetoothLocationID("D2:48:5A:11:22:33");
  ASSERT_TRUE(location);
  // The same mouse, however the address is written, after a reconnect or a restart.
  EXPECT_EQ(bluetoothLocationID("d2:48:5a:11:22:33"), location);
  // FNV-1a of the six address bytes: the value does not depend on the build.
  EXPECT_EQ(location, std::int64_t{0xCBA197A9});
  // A change in the last address byte alone changes the location.
  EXPECT_NE(bluetoothLocationID("D2:48:5A:11:22:34"), location);
  EXPECT_NE(bluetoothLocationID("C8:2E:47:10:95:01"), location);
  // Text that does not parse as an address gives no location at all.
  EXPECT_EQ(bluetoothLocationID("not an address"), std::nullopt);
  // Without a readable address the device has no location.
  auto chain = test::sysfs::lowEnergyBluetooth();
  // Clearing HID_UNIQ removes the device address that the Bluetooth location is derived from.
  chain.front().properties["HID_UNIQ"] = "";
  EXPECT_FALSE(hidDeviceProperties(chain, {}).contains(keys::locationID));
}

struct HidIDCase {
  std::string name;
  std::string text;
  std::optional<HidIdentity> expected;
};

class HidIDText : public testing::TestWithParam<HidIDCase> {};

TEST_P(HidIDText, ReadsBusVendorAndProduct) {
  // Texts have the form bus:vendor:product, with each field in hex.
  const auto parsed = parseHidID(GetParam().text);
  // Presence is compared first, so a wrong parse outcome fails here before the optional is
  // dereferenced.
  ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->bus, GetParam().expected->bus);
  EXPECT_EQ(parsed->vendorID, GetParam().expected->vendorID);
  EXPECT_EQ(parsed->productID, GetParam().expected->productID);
}

// Accepted texts have exactly three non-empty hex fields, in either letter case. A missing field,
// a non-hex digit or a ten-digit vendor field each gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, HidIDText,
    testing::Values(HidIDCase{"usb", "0003:0000046D:0000C52B", HidIdentity{3, 0x46D, 0xC52B}},
                    HidIDCase{"lowerCase", "0005:0000046d:0000b023", HidIdentity{5, 0x46D, 0xB023}},
                    HidIDCase{"empty", "", std::nullopt},
                    HidIDCase{"twoFields", "0003:0000046D", std::nullopt},
                    HidIDCase{"emptyField", "0003::0000C52B", std::nullopt},
                    HidIDCase{"notHex", "0003:0000046G:0000C52B", std::nullopt},
                    HidIDCase{"tooLarge", "0003:1000000000:0000C52B", std::nullopt}),
    caseName<HidIDCase>);

struct AddressCase {
  std::string name;
  std::string adapter;
  std::string device;
  std::optional<std::string> expected;
};

class PeripheralIdentifier : public testing::TestWithParam<AddressCase> {};

TEST_P(PeripheralIdentifier, CarriesBothAddresses) {
  EXPECT_EQ(bluetoothPeripheralIdentifier(GetParam().adapter, GetParam().device),
            GetParam().expected);
}

// Both addresses must be exactly six colon-separated pairs of hex digits. Dashes, a short or
// trailing pair, a non-hex digit or a sign each give nullopt. The letter case of the input is
// ignored and the output is upper-case: the adapter's six bytes come first (001A7DDA-7113), then
// 8000-8000, then the device's six bytes (D2485A112233).
INSTANTIATE_TEST_SUITE_P(
    Addresses, PeripheralIdentifier,
    testing::Values(AddressCase{"lowerCase", "00:1a:7d:da:71:13", "d2:48:5a:11:22:33",
                                "001A7DDA-7113-8000-8000-D2485A112233"},
                    AddressCase{"upperCase", "00:1A:7D:DA:71:13", "D2:48:5A:11:22:33",
                                "001A7DDA-7113-8000-8000-D2485A112233"},
                    // Another adapter sees the same mouse under another identifier.
                    AddressCase{"otherAdapter", "00:1a:7d:da:71:14", "d2:48:5a:11:22:33",
                                "001A7DDA-7114-8000-8000-D2485A112233"},
                    AddressCase{"emptyDevice", "00:1a:7d:da:71:13", "", std::nullopt},
                    AddressCase{"dashes", "00-1a-7d-da-71-13", "d2:48:5a:11:22:33", std::nullopt},
                    AddressCase{"short", "00:1a:7d:da:71:1", "d2:48:5a:11:22:33", std::nullopt},
                    AddressCase{"long", "00:1a:7d:da:71:13:", "d2:48:5a:11:22:33", std::nullopt},
                    AddressCase{"notHex", "00:1a:7d:da:71:13", "d2:48:5a:11:22:3g", std::nullopt},
                    AddressCase{"signs", "00:1a:7d:da:71:13", "d2:48:5a:11:+2:33", std::nullopt}),
    caseName<AddressCase>);

// The version is the high four bits of byte 6 and the variant the high two bits of byte 8. In the
// identifier above, both bytes are 0x80, the leading 80 of each 8000 group, which gives version 8
// and variant 2.
TEST(PeripheralIdentifier, IsAVersionEightUuid) {
  const auto text = bluetoothPeripheralIdentifier("00:1a:7d:da:71:13", "d2:48:5a:11:22:33");
  ASSERT_TRUE(text);
  const auto uuid = Uuid::parse(*text);
  ASSERT_TRUE(uuid);
  EXPECT_EQ(uuid->bytes()[6] >> 4, 8);
  EXPECT_EQ(uuid->bytes()[8] >> 6, 2);
}

}  // namespace
}  // namespace clikora::platform
