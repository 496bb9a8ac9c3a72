#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hid.hpp"
#include "platform/hid_descriptor.hpp"

namespace clikora::platform {

// One sysfs device as udev records it: where it sits, its uevent properties and
// the attributes read from its folder.
struct SysfsNode {
  std::string subsystem;  // "hid", "usb", "misc", ...
  std::string devtype;    // "usb_device", "usb_interface", ... or empty
  std::string sysname;    // the folder name, e.g. "0003:046D:C52B.0001" or "uhid"
  std::map<std::string, std::string, std::less<>> properties;
  std::map<std::string, std::string, std::less<>> attributes;
  bool operator==(const SysfsNode&) const = default;
};

// Linux bus numbers as HID_ID carries them.
namespace bus {
inline constexpr std::uint32_t usb = 0x03;
inline constexpr std::uint32_t bluetooth = 0x05;
inline constexpr std::uint32_t virtualBus = 0x06;
inline constexpr std::uint32_t i2c = 0x18;
inline constexpr std::uint32_t host = 0x19;
inline constexpr std::uint32_t spi = 0x1C;
}  // namespace bus

// The bus, vendor and product of a HID device, from its "HID_ID" property
// ("0003:0000046D:0000C52B"); none when it does not read.
struct HidIdentity {
  std::uint32_t bus = 0;
  std::uint32_t vendorID = 0;
  std::uint32_t productID = 0;
};
[[nodiscard]] std::optional<HidIdentity> parseHidID(std::string_view text);

// The fixed 32-bit location of a USB HID device: a hash of its physical path up to
// "/input", so every interface of one device, and every child a receiver driver
// makes, shares it; it changes only with the port.
[[nodiscard]] std::int64_t usbLocationID(std::string_view physicalPath);

// The fixed 32-bit location of a Bluetooth HID device: the FNV-1a hash of the six
// bytes of its device address (as HID_UNIQ gives it, either case), so it stays the
// same across reconnects and restarts and differs from mouse to mouse. None when
// the address does not read.
[[nodiscard]] std::optional<std::int64_t> bluetoothLocationID(std::string_view deviceAddress);

// The HID properties of a device from its sysfs chain (the HID device first, then
// each parent up to the root) and its parsed report descriptor. A mouse a
// receiver's driver made has no USB strings of its own; its maker reads as the
// receiver it is reached through, maker and product ("Logitech USB Receiver").
[[nodiscard]] hid::PropertyMap hidDeviceProperties(std::span<const SysfsNode> chain,
                                                   const hid::ReportDescriptorInfo& descriptor);

// The properties a search finds on each ancestor of the HID device (chain[1] on),
// under the same keys; a folder that names nothing gives an empty map.
[[nodiscard]] std::vector<hid::PropertyMap> hidAncestorProperties(std::span<const SysfsNode> chain);

}  // namespace clikora::platform
