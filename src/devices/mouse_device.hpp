#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_lighting.hpp"

namespace clikora {

// How a mouse reaches the computer. Raw values "bluetooth", "wirelessReceiver",
// "usb", "unknown".
enum class MouseConnectionType { bluetooth, wirelessReceiver, usb, unknown };

inline constexpr std::array<MouseConnectionType, 4> kAllMouseConnectionTypes = {
    MouseConnectionType::bluetooth, MouseConnectionType::wirelessReceiver, MouseConnectionType::usb,
    MouseConnectionType::unknown};

std::string_view toString(MouseConnectionType type);
std::optional<MouseConnectionType> mouseConnectionTypeFromString(std::string_view raw);
// "Bluetooth", "2.4 GHz", "USB", "Unknown"; also the first key of the device order.
std::string_view title(MouseConnectionType type);
// The symbol shown beside the title.
std::string_view iconName(MouseConnectionType type);

// Where a mouse's live facts are shown. Raw values "hidden", "menu", "menuBar".
enum class MenuBarDeviceDisplayMode { hidden, menu, menuBar };

inline constexpr std::array<MenuBarDeviceDisplayMode, 3> kAllMenuBarDeviceDisplayModes = {
    MenuBarDeviceDisplayMode::hidden, MenuBarDeviceDisplayMode::menu,
    MenuBarDeviceDisplayMode::menuBar};

std::string_view toString(MenuBarDeviceDisplayMode mode);
std::optional<MenuBarDeviceDisplayMode> menuBarDeviceDisplayModeFromString(std::string_view raw);
std::string_view title(MenuBarDeviceDisplayMode mode);

// A live fact that can be shown for a mouse. Raw values "name", "battery", "dpi",
// "pollingRate".
enum class MenuBarDeviceInfoField { name, battery, dpi, pollingRate };

inline constexpr std::array<MenuBarDeviceInfoField, 4> kAllMenuBarDeviceInfoFields = {
    MenuBarDeviceInfoField::name, MenuBarDeviceInfoField::battery, MenuBarDeviceInfoField::dpi,
    MenuBarDeviceInfoField::pollingRate};

std::string_view toString(MenuBarDeviceInfoField field);
std::optional<MenuBarDeviceInfoField> menuBarDeviceInfoFieldFromString(std::string_view raw);
std::string_view title(MenuBarDeviceInfoField field);

// One connected mouse as the window and the status menu see it. `id` is the
// mouse's identity string and the key of every per-mouse map and preference.
// Fields marked live change through updatingMetrics; the others only when the
// record is rebuilt from its HID device.
struct MouseDevice {
  std::string id;
  std::string productName;
  std::optional<std::string> modelName;  // live
  std::optional<std::string> manufacturer;
  DeviceSupportLevel supportLevel = DeviceSupportLevel::basic;
  std::optional<std::string> catalogID;
  std::optional<std::string> driverID;
  bool driverActive = false;
  MouseConnectionType connectionType = MouseConnectionType::unknown;
  std::optional<bool> isConnected;  // live; absent while not yet known
  std::optional<std::string> rawTransport;
  std::optional<std::int64_t> batteryPercent;  // live
  std::optional<std::int64_t> dpi;             // live
  std::optional<std::int64_t> pollingRateHz;   // live
  std::int64_t buttonCount = 0;
  std::optional<std::int64_t> vendorID;
  std::optional<std::int64_t> productID;
  std::optional<std::int64_t> versionNumber;
  std::optional<std::string> serialNumber;
  std::optional<std::int64_t> locationID;
  std::optional<std::int64_t> primaryUsagePage;
  std::optional<std::int64_t> primaryUsage;
  std::optional<std::int64_t> maxInputReportSize;
  std::optional<std::int64_t> maxOutputReportSize;
  std::optional<std::int64_t> maxFeatureReportSize;
  std::vector<std::int64_t> dpiOptions;          // live
  bool canChangePollingRate = false;             // live
  std::vector<MouseLightingZone> lightingZones;  // live

  // "VVVV:PPPP": each id as at least four upper-case hex digits, "----" when absent.
  [[nodiscard]] std::string hardwareID() const;
  // "0x" and at least four upper-case hex digits of the version; none without one.
  [[nodiscard]] std::optional<std::string> versionText() const;
  // "0x" and at least eight upper-case hex digits of the location; none without one.
  [[nodiscard]] std::optional<std::string> locationText() const;

  // A copy in which exactly the eight live fields take the given values (an absent
  // value replaces a present one); every other field is kept.
  [[nodiscard]] MouseDevice updatingMetrics(
      std::optional<std::int64_t> newBatteryPercent, std::optional<std::int64_t> newDPI,
      std::optional<std::int64_t> newPollingRateHz, std::optional<std::string> newModelName,
      std::vector<std::int64_t> newDPIOptions, bool newCanChangePollingRate,
      std::vector<MouseLightingZone> newLightingZones, std::optional<bool> newIsConnected) const;

  bool operator==(const MouseDevice&) const = default;
};

// A battery charge as the user may see it: 0 to 100 percent. A mouse that
// answers anything else has not reported a charge, and every place that shows
// the battery (the device card, the status menu and the text beside the icon)
// treats it as absent.
[[nodiscard]] std::optional<std::int64_t> reportedBatteryPercent(
    std::optional<std::int64_t> batteryPercent);

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::MouseConnectionType> {
  static std::string_view toRaw(MouseConnectionType type) { return toString(type); }
  static std::optional<MouseConnectionType> fromRaw(std::string_view raw) {
    return mouseConnectionTypeFromString(raw);
  }
};

template <>
struct clikora::json::EnumCoding<clikora::MenuBarDeviceDisplayMode> {
  static std::string_view toRaw(MenuBarDeviceDisplayMode mode) { return toString(mode); }
  static std::optional<MenuBarDeviceDisplayMode> fromRaw(std::string_view raw) {
    return menuBarDeviceDisplayModeFromString(raw);
  }
};

template <>
struct clikora::json::EnumCoding<clikora::MenuBarDeviceInfoField> {
  static std::string_view toRaw(MenuBarDeviceInfoField field) { return toString(field); }
  static std::optional<MenuBarDeviceInfoField> fromRaw(std::string_view raw) {
    return menuBarDeviceInfoFieldFromString(raw);
  }
};
