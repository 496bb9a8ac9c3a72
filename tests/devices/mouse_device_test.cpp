/*
 * Tests the MouseDevice value type and the text and enum helpers around it. hardwareID,
 * versionText and locationText format optional numeric ids as hex. updatingMetrics copies a device
 * and replaces only its live metric fields. Equality covers every field. The connection type, menu
 * bar display mode and info field enums are checked for their raw strings, titles and icon names,
 * and the connection type also for JSON. sampleDevice supplies a fully populated device, so a
 * field that a copy drops or resets shows up as an inequality.
 */
#include "devices/mouse_device.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace clikora {
namespace {

// Gives every field a value that differs from its default, so any field that a copy loses or
// resets breaks the equality checks below. The lighting zone is built positionally, in
// MouseLightingZone's member order.
MouseDevice sampleDevice() {
  MouseDevice device;
  device.id = "serial|1133|49291|ABC";
  device.productName = "G502 HERO Gaming Mouse";
  device.modelName = "Logitech G502 HERO";
  device.manufacturer = "Logitech";
  device.supportLevel = DeviceSupportLevel::experimental;
  device.catalogID = "logitech-g502-hero";
  device.driverID = "logitech-hidpp";
  device.driverActive = true;
  device.connectionType = MouseConnectionType::usb;
  device.isConnected = true;
  device.rawTransport = "USB";
  device.batteryPercent = 80;
  device.dpi = 1600;
  device.pollingRateHz = 1000;
  device.buttonCount = 11;
  device.vendorID = 0x046d;
  device.productID = 0xc08b;
  device.versionNumber = 0x2701;
  device.serialNumber = "ABC";
  device.locationID = 0x14100000;
  device.primaryUsagePage = 1;
  device.primaryUsage = 2;
  device.maxInputReportSize = 8;
  device.maxOutputReportSize = 20;
  device.maxFeatureReportSize = 0;
  device.dpiOptions = {800, 1600, 3200};
  device.canChangePollingRate = true;
  device.lightingZones = {MouseLightingZone{0,
                                            "Logo",
                                            {MouseLightingEffect::solid},
                                            true,
                                            MouseLightingEffect::solid,
                                            {1, 2, 3},
                                            100,
                                            0}};
  return device;
}

// Each id prints as uppercase hex padded to at least four digits and a missing id as four dashes.
// Wider values keep all their digits, so 0x12345 prints as "12345" with no truncation.
TEST(MouseDeviceText, HardwareID) {
  struct Case {
    std::optional<std::int64_t> vendor, product;
    const char* expected;
  };
  // In the last case -1 becomes 0xFFFFFFFF, and 0x1'0000'0001 cut to 32 bits leaves 0x00000001,
  // which pads to "0001".
  const std::vector<Case> cases = {
      {1, 255, "0001:00FF"},
      {std::nullopt, 1, "----:0001"},
      {std::nullopt, std::nullopt, "----:----"},
      {0x1, 0x12345, "0001:12345"},
      {0x046d, 0xc08b, "046D:C08B"},
      {-1, 0x1'0000'0001, "FFFFFFFF:0001"},  // taken as 32-bit unsigned
  };
  for (const auto& testCase : cases) {
    MouseDevice device;
    device.vendorID = testCase.vendor;
    device.productID = testCase.product;
    EXPECT_EQ(device.hardwareID(), testCase.expected);
  }
}

// An unset version or location gives no text at all, not an empty string. The version pads to four
// hex digits and the location to eight, both with a 0x prefix: 273 is 0x111 and prints as
// "0x0111", while 0xABCDE keeps its five digits.
TEST(MouseDeviceText, VersionAndLocation) {
  MouseDevice device;
  EXPECT_FALSE(device.versionText());
  EXPECT_FALSE(device.locationText());
  const std::vector<std::pair<std::int64_t, const char*>> versions = {
      {0, "0x0000"}, {273, "0x0111"}, {0xABCDE, "0xABCDE"}};
  for (const auto& [version, text] : versions) {
    device.versionNumber = version;
    EXPECT_EQ(device.versionText(), text);
  }
  const std::vector<std::pair<std::int64_t, const char*>> locations = {
      {1, "0x00000001"}, {65535, "0x0000FFFF"}, {0x14100000, "0x14100000"}};
  for (const auto& [location, text] : locations) {
    device.locationID = location;
    EXPECT_EQ(device.locationText(), text);
  }
}

// The first call passes empty values for all eight live fields. Comparing against a copy with only
// those eight reset proves that every other field, identity and technical, comes through
// unchanged. The second call then shows which argument feeds which field: battery, dpi, polling
// rate, model name, dpi options, polling-rate flag, lighting zones, connected.
TEST(MouseDevice, UpdatingMetricsReplacesExactlyTheLiveFields) {
  const auto device = sampleDevice();
  const auto cleared = device.updatingMetrics(std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, {}, false, {}, std::nullopt);
  auto expected = device;
  expected.batteryPercent.reset();
  expected.dpi.reset();
  expected.pollingRateHz.reset();
  expected.modelName.reset();
  expected.dpiOptions.clear();
  expected.canChangePollingRate = false;
  expected.lightingZones.clear();
  expected.isConnected.reset();
  EXPECT_EQ(cleared, expected);
  EXPECT_EQ(cleared.buttonCount, 11);
  EXPECT_EQ(cleared.driverID, "logitech-hidpp");

  // Starting from the cleared copy proves that each value comes from its argument and not from the
  // source device. Passing false for isConnected checks that an explicit false is stored rather
  // than treated as absent.
  const auto updated =
      cleared.updatingMetrics(5, 400, 125, "New name", {400}, true, device.lightingZones, false);
  EXPECT_EQ(updated.batteryPercent, 5);
  EXPECT_EQ(updated.dpi, 400);
  EXPECT_EQ(updated.pollingRateHz, 125);
  EXPECT_EQ(updated.modelName, "New name");
  EXPECT_EQ(updated.dpiOptions, std::vector<std::int64_t>{400});
  EXPECT_TRUE(updated.canChangePollingRate);
  EXPECT_EQ(updated.lightingZones, device.lightingZones);
  EXPECT_EQ(updated.isConnected, false);
}

// Equality is sensitive to the order of dpiOptions, so the same stages in another order compare
// unequal. It also covers report-size fields that no display uses.
TEST(MouseDevice, EqualityComparesEveryField) {
  const auto device = sampleDevice();
  EXPECT_EQ(device, sampleDevice());
  auto otherSerial = device;
  otherSerial.serialNumber = "ABD";
  EXPECT_NE(device, otherSerial);
  auto reordered = device;
  reordered.dpiOptions = {1600, 800, 3200};
  EXPECT_NE(device, reordered);
  auto technical = device;
  technical.maxFeatureReportSize.reset();
  EXPECT_NE(device, technical);
}

// Each case checks both directions of the raw string mapping, plus the display title and the icon
// name.
TEST(MouseConnectionType, RawValuesTitlesAndSymbols) {
  struct Case {
    MouseConnectionType type;
    const char* raw;
    const char* title;
    const char* icon;
  };
  const std::vector<Case> cases = {
      {MouseConnectionType::bluetooth, "bluetooth", "Bluetooth", "wave.3.right"},
      {MouseConnectionType::wirelessReceiver, "wirelessReceiver", "2.4 GHz",
       "antenna.radiowaves.left.and.right"},
      {MouseConnectionType::usb, "usb", "USB", "cable.connector"},
      {MouseConnectionType::unknown, "unknown", "Unknown", "questionmark.circle"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(toString(testCase.type), testCase.raw);
    EXPECT_EQ(mouseConnectionTypeFromString(testCase.raw), testCase.type);
    EXPECT_EQ(title(testCase.type), testCase.title);
    EXPECT_EQ(iconName(testCase.type), testCase.icon);
  }
  // JSON encodes and decodes through the same raw strings. A string that is not a raw value throws
  // DecodeError instead of mapping to unknown.
  EXPECT_EQ(json::decodeAny<MouseConnectionType>(json::Value("wirelessReceiver")),
            MouseConnectionType::wirelessReceiver);
  EXPECT_THROW(json::decodeAny<MouseConnectionType>(json::Value("receiver")), json::DecodeError);
  EXPECT_EQ(json::encodeAny(MouseConnectionType::usb), json::Value("usb"));
}

// The all-values arrays fix the order in which the choices are listed. Parsing is case-sensitive,
// and an empty string yields no value.
TEST(MenuBarDeviceChoices, RawValuesTitlesAndOrder) {
  EXPECT_EQ(kAllMenuBarDeviceDisplayModes,
            (std::array{MenuBarDeviceDisplayMode::hidden, MenuBarDeviceDisplayMode::menu,
                        MenuBarDeviceDisplayMode::menuBar}));
  EXPECT_EQ(menuBarDeviceDisplayModeFromString("menuBar"), MenuBarDeviceDisplayMode::menuBar);
  EXPECT_FALSE(menuBarDeviceDisplayModeFromString("MenuBar"));
  EXPECT_FALSE(menuBarDeviceDisplayModeFromString(""));
  EXPECT_EQ(title(MenuBarDeviceDisplayMode::hidden), "Hidden");
  EXPECT_EQ(title(MenuBarDeviceDisplayMode::menu), "In menu");
  EXPECT_EQ(title(MenuBarDeviceDisplayMode::menuBar), "In menu bar");

  EXPECT_EQ(kAllMenuBarDeviceInfoFields,
            (std::array{MenuBarDeviceInfoField::name, MenuBarDeviceInfoField::battery,
                        MenuBarDeviceInfoField::dpi, MenuBarDeviceInfoField::pollingRate}));
  const std::vector<std::pair<const char*, const char*>> fields = {{"name", "Device name"},
                                                                   {"battery", "Battery"},
                                                                   {"dpi", "DPI"},
                                                                   {"pollingRate", "Polling rate"}};
  // One index walks both the constant array and the expected table, so the array's order is
  // checked together with each value's strings.
  for (std::size_t index = 0; index < fields.size(); ++index) {
    const auto field = kAllMenuBarDeviceInfoFields[index];
    EXPECT_EQ(toString(field), fields[index].first);
    EXPECT_EQ(title(field), fields[index].second);
    EXPECT_EQ(menuBarDeviceInfoFieldFromString(fields[index].first), field);
  }
  EXPECT_FALSE(menuBarDeviceInfoFieldFromString("Battery"));
}

}  // namespace
}  // namespace clikora
