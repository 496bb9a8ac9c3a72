/*
 * Turns a chain of sysfs nodes into HID property maps, with the HID device first and its parents
 * after it. identityProperties reads the HID device's uevent values and fills in vendor, product,
 * transport, strings and location. It takes USB strings from the USB device right above the
 * interface, or the maker from a receiver's USB device when the HID device sits under another HID
 * device. hidDeviceProperties adds the report descriptor's sizes and first usage pair, and
 * hidAncestorProperties builds one map per parent. Location IDs are FNV-1a hashes, so they repeat
 * across runs.
 */
#include "platform/linux/udev_hid_properties.hpp"

#include <charconv>

#include "platform/bluetooth_peripheral_identifier.hpp"

namespace clikora::platform {
namespace {

namespace keys = hid::keys;

// A missing key and an empty value both give none, so blank udev values never become properties.
std::optional<std::string> find(const std::map<std::string, std::string, std::less<>>& map,
                                std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// The whole text must be hex digits that fit 32 bits: "046D" gives 0x46D, while "", "0x46D" and
// "12G" give none.
std::optional<std::uint32_t> hexNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value, 16);
  if (error != std::errc{} || next != end || text.empty()) return std::nullopt;
  return value;
}

std::string upper(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool isUsbDevice(const SysfsNode& node) {
  return node.subsystem == "usb" && node.devtype == "usb_device";
}

// The USB device a HID device sits on directly (HID device, USB interface, USB
// device). A receiver's children sit one HID device further up and name
// themselves, so they do not take the receiver's strings.
const SysfsNode* directUsbDevice(std::span<const SysfsNode> chain) {
  // Needs the HID device, a usb_interface and a usb_device at indexes 0, 1 and 2.
  if (chain.size() < 3) return nullptr;
  if (chain[1].subsystem != "usb" || chain[1].devtype != "usb_interface") return nullptr;
  return isUsbDevice(chain[2]) ? &chain[2] : nullptr;
}

// The receiver's USB device above a mouse that the receiver's driver made (HID
// device, receiver's HID device, USB interface, USB device).
const SysfsNode* receiverUsbDevice(std::span<const SysfsNode> chain) {
  // Shifts the chain one node up so that the receiver's HID device plays chain[0] in
  // directUsbDevice; needs four nodes with a hid node at index 1.
  if (chain.size() < 4 || chain[1].subsystem != "hid") return nullptr;
  return directUsbDevice(chain.subspan(1));
}

bool underUhid(std::span<const SysfsNode> chain) {
  // Skips chain[0] and looks through every ancestor for the uhid misc device.
  for (const auto& node : chain.subspan(1))
    if (node.subsystem == "misc" && node.sysname == "uhid") return true;
  return false;
}

std::optional<std::string> transportName(std::uint32_t busNumber, bool uhid) {
  switch (busNumber) {
    case bus::usb:
      return "USB";
    case bus::bluetooth:
      // HID over GATT reaches the kernel through uhid; classic Bluetooth HID does not.
      return uhid ? "Bluetooth Low Energy" : "Bluetooth";
    case bus::i2c:
      return "I2C";
    case bus::spi:
      return "SPI";
    case bus::virtualBus:
      return "Virtual";
    // Unknown buses, and bus 0 from an unreadable HID_ID, get no transport property.
    default:
      return std::nullopt;
  }
}

// The strings and numbers a USB device folder names, under the HID keys.
void addUsbDeviceStrings(const SysfsNode& usb, hid::PropertyMap& properties) {
  if (auto product = find(usb.attributes, "product"))
    properties[std::string(keys::product)] = *product;
  if (auto maker = find(usb.attributes, "manufacturer"))
    properties[std::string(keys::manufacturer)] = *maker;
  if (auto serial = find(usb.attributes, "serial"))
    properties[std::string(keys::serialNumber)] = *serial;
  // bcdDevice is read as hex, so "0120" is stored as 0x120, which is 288.
  if (auto text = find(usb.attributes, "bcdDevice"))
    if (auto version = hexNumber(*text))
      properties[std::string(keys::versionNumber)] = std::int64_t{*version};
}

}  // namespace

std::optional<HidIdentity> parseHidID(std::string_view text) {
  const auto first = text.find(':');
  // With no first colon, first stays npos and the second search from npos also fails, so both
  // missing-colon cases return none below.
  const auto second = text.find(':', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  const auto busNumber = hexNumber(text.substr(0, first));
  // For "0003:0000046D:0000C52B" this gives bus 3, vendor 0x46D and product 0xC52B; a third colon
  // lands in the product part and makes it fail.
  const auto vendor = hexNumber(text.substr(first + 1, second - first - 1));
  const auto product = hexNumber(text.substr(second + 1));
  if (!busNumber || !vendor || !product) return std::nullopt;
  return HidIdentity{*busNumber, *vendor, *product};
}

namespace {

// 32-bit FNV-1a: fixed across runs and builds, unlike std::hash.
template <typename Bytes>
std::int64_t fnv1a(const Bytes& bytes) {
  // The 32-bit FNV offset basis; each byte is XORed in and then multiplied by the FNV prime,
  // wrapping modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (const auto byte : bytes) {
    hash ^= static_cast<std::uint8_t>(byte);
    hash *= 16777619u;
  }
  // Widened to int64, so the ID is never negative and ranges from 0 to 4294967295.
  return std::int64_t{hash};
}

}  // namespace

std::int64_t usbLocationID(std::string_view physicalPath) {
  // With no "/input", find gives npos and the whole path is hashed; paths that end in /input0 and
  // /input1 on one port give the same ID.
  return fnv1a(physicalPath.substr(0, physicalPath.find("/input")));
}

std::optional<std::int64_t> bluetoothLocationID(std::string_view deviceAddress) {
  const auto address = parseBluetoothAddress(deviceAddress);
  if (!address) return std::nullopt;
  // Hashes the parsed address rather than its text, so differences in how HID_UNIQ writes it do
  // not change the ID.
  return fnv1a(*address);
}

namespace {

// What the HID device's own uevent properties and its USB device say about it.
hid::PropertyMap identityProperties(std::span<const SysfsNode> chain) {
  hid::PropertyMap properties;
  const SysfsNode& device = chain.front();
  const auto identity = parseHidID(find(device.properties, "HID_ID").value_or(""));
  const auto name = find(device.properties, "HID_NAME");
  const auto physical = find(device.properties, "HID_PHYS");
  const auto unique = find(device.properties, "HID_UNIQ");
  // Bus 0 matches no bus constant, so an unreadable HID_ID gives no transport, builtIn false, and
  // neither the USB nor the Bluetooth section below.
  const std::uint32_t busNumber = identity ? identity->bus : 0;

  if (identity) {
    properties[std::string(keys::vendorID)] = std::int64_t{identity->vendorID};
    properties[std::string(keys::productID)] = std::int64_t{identity->productID};
  }
  if (auto transport = transportName(busNumber, underUhid(chain)))
    properties[std::string(keys::transport)] = *transport;
  // Always set: true for I2C, SPI and host buses, and false otherwise.
  properties[std::string(keys::builtIn)] =
      busNumber == bus::i2c || busNumber == bus::spi || busNumber == bus::host;

  if (const SysfsNode* usb = directUsbDevice(chain)) addUsbDeviceStrings(*usb, properties);
  // HID_NAME fills the product only when no USB product string was found.
  if (!properties.contains(keys::product) && name) properties[std::string(keys::product)] = *name;
  // Only one USB case can hold, since chain[1] is either a usb_interface or a hid node. Maker "M"
  // and product "P" give "M P", and a product alone gives "P".
  if (const SysfsNode* receiver = receiverUsbDevice(chain)) {
    // Named as the device it is reached through, so that it reads as a receiver's mouse.
    std::string maker = find(receiver->attributes, "manufacturer").value_or("");
    if (auto product = find(receiver->attributes, "product"))
      maker += (maker.empty() ? "" : " ") + *product;
    if (!maker.empty()) properties[std::string(keys::manufacturer)] = maker;
  }

  if (busNumber == bus::usb) {
    // A serial string from the USB device wins over HID_UNIQ.
    if (!properties.contains(keys::serialNumber) && unique)
      properties[std::string(keys::serialNumber)] = *unique;
    if (physical) properties[std::string(keys::locationID)] = usbLocationID(*physical);
  }
  if (busNumber == bus::bluetooth && unique) {
    const bool readable = parseBluetoothAddress(*unique).has_value();
    // An address that parses is stored upper-cased; one that does not is stored as given.
    properties[std::string(keys::deviceAddress)] = readable ? upper(*unique) : *unique;
    if (physical)
      if (auto identifier = bluetoothPeripheralIdentifier(*physical, *unique))
        properties[std::string(keys::physicalDeviceUniqueID)] = *identifier;
    // The drivers find a mouse's interfaces by their location, as they do on USB.
    if (auto location = bluetoothLocationID(*unique))
      properties[std::string(keys::locationID)] = *location;
  }
  return properties;
}

}  // namespace

hid::PropertyMap hidDeviceProperties(std::span<const SysfsNode> chain,
                                     const hid::ReportDescriptorInfo& descriptor) {
  // An empty chain gives an empty map rather than reading chain.front().
  if (chain.empty()) return {};
  hid::PropertyMap properties = identityProperties(chain);
  // The first usage pair counts as primary; with none, the primary usage keys are left out.
  if (!descriptor.usagePairs.empty()) {
    properties[std::string(keys::primaryUsagePage)] =
        std::int64_t{descriptor.usagePairs.front().usagePage};
    properties[std::string(keys::primaryUsage)] = std::int64_t{descriptor.usagePairs.front().usage};
  }
  properties[std::string(keys::maxInputReportSize)] =
      static_cast<std::int64_t>(descriptor.maxInputReportSize);
  properties[std::string(keys::maxOutputReportSize)] =
      static_cast<std::int64_t>(descriptor.maxOutputReportSize);
  properties[std::string(keys::maxFeatureReportSize)] =
      static_cast<std::int64_t>(descriptor.maxFeatureReportSize);
  return properties;
}

std::vector<hid::PropertyMap> hidAncestorProperties(std::span<const SysfsNode> chain) {
  std::vector<hid::PropertyMap> ancestors;
  if (chain.empty()) return ancestors;
  // Entry i of the result describes chain[i+1]; nodes that are neither hid nor usb_device give
  // empty maps, which keeps the indexes aligned.
  for (std::size_t index = 1; index < chain.size(); ++index) {
    const SysfsNode& node = chain[index];
    hid::PropertyMap properties;
    // A hid ancestor is read as if it were the device, with the rest of the chain above it.
    if (node.subsystem == "hid") {
      // A receiver's own HID device above its children.
      properties = identityProperties(chain.subspan(index));
    } else if (isUsbDevice(node)) {
      addUsbDeviceStrings(node, properties);
      // idVendor and idProduct are hex in sysfs, like the fields of HID_ID.
      if (auto vendor = find(node.attributes, "idVendor"))
        if (auto number = hexNumber(*vendor))
          properties[std::string(keys::vendorID)] = std::int64_t{*number};
      if (auto product = find(node.attributes, "idProduct"))
        if (auto number = hexNumber(*product))
          properties[std::string(keys::productID)] = std::int64_t{*number};
    }
    ancestors.push_back(std::move(properties));
  }
  return ancestors;
}

}  // namespace clikora::platform
