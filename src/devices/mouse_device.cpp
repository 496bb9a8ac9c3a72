/*
 * Gives the mouse enums their raw, display and icon texts, formats a device's numeric ids as hex
 * for display, and builds updated copies of a device record. Raw texts map back to cases through
 * one lookup that scans each enum's array of all cases and compares with toString, so a new
 * enumerator needs both its switch case and its array entry to be readable. updatingMetrics
 * returns a changed copy and leaves the record it is called on as it was; reportedBatteryPercent
 * screens a battery reading before it is shown.
 */
#include "devices/mouse_device.hpp"

#include <cstdio>
#include <utility>

namespace clikora {
namespace {

// printf-style upper-case hex of the id taken as a 32-bit unsigned number.
std::string hexText(const char* format, std::int64_t value) {
  // Sixteen bytes hold the longest result: "0x", eight hex digits of a 32-bit value and the
  // terminator, eleven in all.
  char text[16];
  std::snprintf(text, sizeof text, format,
                static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

template <typename Enum, std::size_t Count>
std::optional<Enum> fromRaw(const std::array<Enum, Count>& cases, std::string_view raw) {
  // The first case whose raw text equals raw exactly is returned; letter case counts.
  for (const auto value : cases)
    if (toString(value) == raw) return value;
  return std::nullopt;
}

}  // namespace

std::string_view toString(MouseConnectionType type) {
  switch (type) {
    case MouseConnectionType::bluetooth:
      return "bluetooth";
    case MouseConnectionType::wirelessReceiver:
      return "wirelessReceiver";
    case MouseConnectionType::usb:
      return "usb";
    case MouseConnectionType::unknown:
      return "unknown";
  }
  // Reached only for a value outside the four enumerators.
  return "unknown";
}

std::optional<MouseConnectionType> mouseConnectionTypeFromString(std::string_view raw) {
  return fromRaw(kAllMouseConnectionTypes, raw);
}

std::string_view title(MouseConnectionType type) {
  switch (type) {
    case MouseConnectionType::bluetooth:
      return "Bluetooth";
    case MouseConnectionType::wirelessReceiver:
      return "2.4 GHz";
    case MouseConnectionType::usb:
      return "USB";
    case MouseConnectionType::unknown:
      return "Unknown";
  }
  return "Unknown";
}

std::string_view iconName(MouseConnectionType type) {
  switch (type) {
    case MouseConnectionType::bluetooth:
      return "wave.3.right";
    case MouseConnectionType::wirelessReceiver:
      return "antenna.radiowaves.left.and.right";
    case MouseConnectionType::usb:
      return "cable.connector";
    case MouseConnectionType::unknown:
      return "questionmark.circle";
  }
  return "questionmark.circle";
}

std::string_view toString(MenuBarDeviceDisplayMode mode) {
  switch (mode) {
    case MenuBarDeviceDisplayMode::hidden:
      return "hidden";
    case MenuBarDeviceDisplayMode::menu:
      return "menu";
    case MenuBarDeviceDisplayMode::menuBar:
      return "menuBar";
  }
  return "hidden";
}

std::optional<MenuBarDeviceDisplayMode> menuBarDeviceDisplayModeFromString(std::string_view raw) {
  return fromRaw(kAllMenuBarDeviceDisplayModes, raw);
}

std::string_view title(MenuBarDeviceDisplayMode mode) {
  switch (mode) {
    case MenuBarDeviceDisplayMode::hidden:
      return "Hidden";
    case MenuBarDeviceDisplayMode::menu:
      return "In menu";
    case MenuBarDeviceDisplayMode::menuBar:
      return "In menu bar";
  }
  return "Hidden";
}

std::string_view toString(MenuBarDeviceInfoField field) {
  switch (field) {
    case MenuBarDeviceInfoField::name:
      return "name";
    case MenuBarDeviceInfoField::battery:
      return "battery";
    case MenuBarDeviceInfoField::dpi:
      return "dpi";
    case MenuBarDeviceInfoField::pollingRate:
      return "pollingRate";
  }
  return "name";
}

std::optional<MenuBarDeviceInfoField> menuBarDeviceInfoFieldFromString(std::string_view raw) {
  return fromRaw(kAllMenuBarDeviceInfoFields, raw);
}

std::string_view title(MenuBarDeviceInfoField field) {
  switch (field) {
    case MenuBarDeviceInfoField::name:
      return "Device name";
    case MenuBarDeviceInfoField::battery:
      return "Battery";
    case MenuBarDeviceInfoField::dpi:
      return "DPI";
    case MenuBarDeviceInfoField::pollingRate:
      return "Polling rate";
  }
  return "Device name";
}

std::string MouseDevice::hardwareID() const {
  auto part = [](const std::optional<std::int64_t>& number) {
    // A vendor id 0x46D with no product id gives "046D:----".
    return number ? hexText("%04X", *number) : std::string("----");
  };
  return part(vendorID) + ":" + part(productID);
}

std::optional<std::string> MouseDevice::versionText() const {
  if (!versionNumber) return std::nullopt;
  // Version 0x100 gives "0x0100"; a wider value shows all its digits, up to eight.
  return hexText("0x%04X", *versionNumber);
}

std::optional<std::string> MouseDevice::locationText() const {
  if (!locationID) return std::nullopt;
  return hexText("0x%08X", *locationID);
}

MouseDevice MouseDevice::updatingMetrics(
    std::optional<std::int64_t> newBatteryPercent, std::optional<std::int64_t> newDPI,
    std::optional<std::int64_t> newPollingRateHz, std::optional<std::string> newModelName,
    std::vector<std::int64_t> newDPIOptions, bool newCanChangePollingRate,
    std::vector<MouseLightingZone> newLightingZones, std::optional<bool> newIsConnected) const {
  // The parameters arrive by value, so the texts and vectors are moved into the copy rather than
  // copied again.
  MouseDevice copy = *this;
  copy.batteryPercent = newBatteryPercent;
  copy.dpi = newDPI;
  copy.pollingRateHz = newPollingRateHz;
  copy.modelName = std::move(newModelName);
  copy.dpiOptions = std::move(newDPIOptions);
  copy.canChangePollingRate = newCanChangePollingRate;
  copy.lightingZones = std::move(newLightingZones);
  copy.isConnected = newIsConnected;
  return copy;
}

std::optional<std::int64_t> reportedBatteryPercent(std::optional<std::int64_t> batteryPercent) {
  // -1 and 101 give none; 0 and 100 pass unchanged.
  if (!batteryPercent || *batteryPercent < 0 || *batteryPercent > 100) return std::nullopt;
  return batteryPercent;
}

}  // namespace clikora
