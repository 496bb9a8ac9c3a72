/*
 * Reads a hidraw device's udev and sysfs data into a HidrawDeviceRecord. It walks from the parent
 * hid device up to the root, copies the few uevent properties and USB attributes the property code
 * reads, parses the report descriptor, and looks for a power_supply below the hid device for a
 * battery level. batteryChange maps a power_supply event back to its hid device's syspath. The
 * deleters let udev handles sit in unique pointers.
 */
#include "platform/linux/udev_sysfs.hpp"

#include <libudev.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/linux/udev_hid_properties.hpp"

namespace clikora::platform::udev_sysfs {
namespace {

// The kernel caps report descriptors at 4 KiB (HID_MAX_DESCRIPTOR_SIZE); read a
// little more so a longer file shows as what it is rather than being cut.
constexpr std::streamsize maxDescriptorBytes = 16384;

std::string text(const char* value) {
  return value != nullptr ? value : "";
}

// Only hid nodes get properties and only usb_device nodes get attributes; the other nodes keep
// their subsystem, devtype and sysname, which is all the chain code checks for them.
SysfsNode nodeOf(udev_device* device) {
  SysfsNode node;
  node.subsystem = text(udev_device_get_subsystem(device));
  node.devtype = text(udev_device_get_devtype(device));
  node.sysname = text(udev_device_get_sysname(device));
  if (node.subsystem == "hid") {
    for (const char* key : {"HID_ID", "HID_NAME", "HID_PHYS", "HID_UNIQ"})
      if (const char* value = udev_device_get_property_value(device, key))
        node.properties.emplace(key, value);
  }
  if (node.subsystem == "usb" && node.devtype == "usb_device") {
    for (const char* key :
         {"idVendor", "idProduct", "manufacturer", "product", "serial", "bcdDevice"})
      if (const char* value = udev_device_get_sysattr_value(device, key))
        node.attributes.emplace(key, value);
  }
  return node;
}

std::vector<std::uint8_t> readDescriptor(const std::string& hidSyspath) {
  std::ifstream file(hidSyspath + "/report_descriptor", std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(maxDescriptorBytes));
  file.read(reinterpret_cast<char*>(bytes.data()), maxDescriptorBytes);
  // gcount is the number of bytes actually read, and 0 when the file did not open, so the vector
  // shrinks to what was there.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

}  // namespace

std::optional<std::int64_t> capacityPercent(const char* value) {
  if (value == nullptr) return std::nullopt;
  std::string_view digits(value);
  // Trailing newlines and spaces are dropped; any other extra text, such as "87%" or a leading
  // space, gives none.
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
    digits.remove_suffix(1);
  std::int64_t percent = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (percent < 0 || percent > 100) return std::nullopt;
  return percent;
}

void UdevDeleter::operator()(udev* context) const {
  udev_unref(context);
}
void UdevDeviceDeleter::operator()(udev_device* device) const {
  udev_device_unref(device);
}

std::optional<HidrawDeviceRecord> readHidrawRecord(udev_device* hidraw) {
  const char* node = udev_device_get_devnode(hidraw);
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
  // A hidraw device with no device node or no hid ancestor yields no record.
  if (node == nullptr || hid == nullptr) return std::nullopt;

  std::vector<SysfsNode> chain;
  // Parents from libudev are borrowed from the child handle, so none of them is unreffed here.
  for (udev_device* device = hid; device != nullptr; device = udev_device_get_parent(device))
    chain.push_back(nodeOf(device));

  HidrawDeviceRecord record;
  record.syspath = text(udev_device_get_syspath(hidraw));
  record.node = node;
  record.hidSyspath = text(udev_device_get_syspath(hid));
  const auto bytes = readDescriptor(record.hidSyspath);
  if (bytes.empty()) return std::nullopt;  // gone meanwhile
  record.descriptor = hid::parseReportDescriptor(bytes);
  record.properties = hidDeviceProperties(chain, record.descriptor);
  record.ancestors = hidAncestorProperties(chain);
  // Looks the hid device up again by syspath on the same udev context.
  record.batteryPercent = batteryPercent(udev_device_get_udev(hidraw), record.hidSyspath);
  return record;
}

std::optional<std::int64_t> batteryPercent(udev* context, const std::string& hidSyspath) {
  // A new, owned handle, which UdevDevicePtr releases on every return.
  UdevDevicePtr hid(udev_device_new_from_syspath(context, hidSyspath.c_str()));
  if (!hid) return std::nullopt;
  std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumerate(
      udev_enumerate_new(context), &udev_enumerate_unref);
  if (!enumerate) return std::nullopt;
  udev_enumerate_add_match_parent(enumerate.get(), hid.get());
  udev_enumerate_add_match_subsystem(enumerate.get(), "power_supply");
  udev_enumerate_scan_devices(enumerate.get());
  udev_list_entry* entry = nullptr;
  // The first power_supply with a readable capacity from 0 to 100 wins; later ones are not read.
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevicePtr supply(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
    if (!supply) continue;
    if (auto percent = capacityPercent(udev_device_get_sysattr_value(supply.get(), "capacity")))
      return percent;
  }
  return std::nullopt;
}

std::optional<BatteryChange> batteryChange(udev_device* powerSupply) {
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(powerSupply, "hid", nullptr);
  if (hid == nullptr) return std::nullopt;
  // The percent comes from the event's POWER_SUPPLY_CAPACITY property and may be none while the
  // hid syspath is still given.
  return BatteryChange{
      text(udev_device_get_syspath(hid)),
      capacityPercent(udev_device_get_property_value(powerSupply, "POWER_SUPPLY_CAPACITY"))};
}

}  // namespace clikora::platform::udev_sysfs
