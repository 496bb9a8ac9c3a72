#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devices/mouse_device.hpp"
#include "devices/mouse_driver_types.hpp"
#include "platform/hid.hpp"

// What the device manager reads of one HID device: typed properties, the mouse's
// identity string, its connection type, button count, and the battery level and
// DPI that the HID layer itself reports. None of these keep state; the battery and
// DPI reads may run on any thread.
namespace clikora::mouse_hid {

inline constexpr std::string_view unknownProductName = "Unknown Mouse";

// A number property, or none when absent or of another kind.
std::optional<std::int64_t> intProperty(const platform::hid::Device& device, std::string_view key);
// A text property trimmed of white space and line breaks; none when absent, of
// another kind, or blank.
std::optional<std::string> stringProperty(const platform::hid::Device& device,
                                          std::string_view key);
// A boolean property; false when absent or of another kind.
bool boolProperty(const platform::hid::Device& device, std::string_view key);
// A number found on the device or on one of its ancestors.
std::optional<std::int64_t> registryIntProperty(const platform::hid::Device& device,
                                                std::string_view key);

// The identity every per-mouse map and preference is keyed by: "physical|...",
// "serial|vendor|product|serial", "address|..." or
// "device|vendor|product|location|transport|product name", the first whose source
// exists.
std::string deviceIdentifier(const platform::hid::Device& device);

MouseConnectionType connectionType(const std::optional<std::string>& rawTransport,
                                   std::string_view productName,
                                   const std::optional<std::string>& manufacturer);

// The number of distinct button usages among the device's elements.
std::int64_t buttonCount(const platform::hid::Device& device);

// The battery charge in percent that the device's properties or its battery
// strength element report, or none.
std::optional<std::int64_t> batteryPercent(platform::hid::Device& device);

// The DPI that the device's properties report (16.16 fixed point is converted), or
// none.
std::optional<std::int64_t> dpi(const platform::hid::Device& device);

// The target a driver is asked to serve for this mouse.
MouseDeviceTarget mouseDeviceTarget(const platform::hid::DeviceRef& device);

// Whether the device is one the manager lists: not built in, not a trackpad or
// keyboard, not on an internal transport.
bool isExternalMouse(const platform::hid::Device& device);

}  // namespace clikora::mouse_hid
