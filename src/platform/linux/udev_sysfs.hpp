#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/hidraw_device.hpp"

struct udev;
struct udev_device;

// Small owning wrappers over libudev and the sysfs reads of a hidraw node.
namespace clikora::platform::udev_sysfs {

struct UdevDeleter {
  void operator()(udev* context) const;
};
struct UdevDeviceDeleter {
  void operator()(udev_device* device) const;
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeviceDeleter>;

// Everything the HID layer knows of a hidraw node: its HID device's sysfs chain
// mapped to properties, its report descriptor and its battery. None when the
// node has gone meanwhile or has no HID device.
[[nodiscard]] std::optional<HidrawDeviceRecord> readHidrawRecord(udev_device* hidraw);

// The charge in percent a power supply's "capacity" attribute or
// "POWER_SUPPLY_CAPACITY" property gives: a whole number 0 to 100, trailing line
// breaks and spaces aside; none for anything else or no value.
[[nodiscard]] std::optional<std::int64_t> capacityPercent(const char* value);

// The charge in percent of the power supply under a HID device, if it has one.
[[nodiscard]] std::optional<std::int64_t> batteryPercent(udev* context,
                                                         const std::string& hidSyspath);

// The charge a power-supply uevent announces, and the HID device it belongs to.
struct BatteryChange {
  std::string hidSyspath;
  std::optional<std::int64_t> percent;
};
[[nodiscard]] std::optional<BatteryChange> batteryChange(udev_device* powerSupply);

}  // namespace clikora::platform::udev_sysfs
