/*
 * Reads typed properties from one HID device and turns them into the facts the device manager
 * records: an identity string, a connection type, a button count, and battery and DPI readings.
 * The property helpers treat a missing value the same way throughout: absent or blank text becomes
 * none, and an absent boolean becomes false. deviceIdentifier, mouseDeviceTarget and
 * isExternalMouse are built on those helpers. batteryPercent and dpi try named properties first,
 * on the device and then through the registry search, and batteryPercent then falls back to the
 * battery strength element.
 */
#include "devices/mouse_device_manager_identity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "settings/unicode_text.hpp"

namespace clikora::mouse_hid {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// An absent number renders as "0". For example, no vendor ID and product 4660 give "0|4660" inside
// an identifier.
std::string decimal(const std::optional<std::int64_t>& value) {
  return std::to_string(value.value_or(0));
}

// Bounds are inclusive. A negative value or one above 100 counts as no reading, so batteryPercent
// moves on to the next source.
bool isPercent(const std::optional<std::int64_t>& value) {
  return value && *value >= 0 && *value <= 100;
}

// Rounds half away from zero, as the read-outs do.
std::int64_t rounded(double value) {
  return static_cast<std::int64_t>(std::round(value));
}

}  // namespace

std::optional<std::int64_t> intProperty(const platform::hid::Device& device, std::string_view key) {
  return device.numberProperty(key);
}

std::optional<std::string> stringProperty(const platform::hid::Device& device,
                                          std::string_view key) {
  auto text = device.stringProperty(key);
  if (!text) return std::nullopt;
  // Trimming comes before the blank test, so a property made only of spaces or line breaks counts
  // as absent.
  auto trimmed = trimmedWhitespaceAndNewlines(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

bool boolProperty(const platform::hid::Device& device, std::string_view key) {
  return device.boolProperty(key).value_or(false);
}

std::optional<std::int64_t> registryIntProperty(const platform::hid::Device& device,
                                                std::string_view key) {
  return platform::hid::numberValue(device.searchProperty(key));
}

std::string deviceIdentifier(const platform::hid::Device& device) {
  namespace keys = platform::hid::keys;
  // Sources are tried in a fixed order, and the first present one decides the identifier. For
  // example, with no unique ID, vendor 1133, product 49284 and serial "ABC", the result is
  // "serial|1133|49284|ABC".
  if (auto physical = stringProperty(device, keys::physicalDeviceUniqueID))
    return "physical|" + *physical;
  const auto vendor = intProperty(device, keys::vendorID);
  const auto product = intProperty(device, keys::productID);
  if (auto serial = stringProperty(device, keys::serialNumber))
    return "serial|" + decimal(vendor) + "|" + decimal(product) + "|" + *serial;
  if (auto address = stringProperty(device, keys::deviceAddress)) return "address|" + *address;
  // A missing transport leaves an empty field and a missing name becomes unknownProductName, so
  // this form always has six fields.
  return "device|" + decimal(vendor) + "|" + decimal(product) + "|" +
         decimal(intProperty(device, keys::locationID)) + "|" +
         stringProperty(device, keys::transport).value_or("") + "|" +
         stringProperty(device, keys::product).value_or(std::string(unknownProductName));
}

MouseConnectionType connectionType(const std::optional<std::string>& rawTransport,
                                   std::string_view productName,
                                   const std::optional<std::string>& manufacturer) {
  // The transport is checked first, so a Bluetooth mouse stays bluetooth even when its name
  // contains a receiver word. Each test is a substring match on lowercased text.
  const std::string transport = lowercased(rawTransport.value_or(""));
  if (contains(transport, "bluetooth") || contains(transport, "ble"))
    return MouseConnectionType::bluetooth;
  // The name and maker are joined by a space so that a word in either one matches.
  const std::string text = lowercased(std::string(productName) + " " + manufacturer.value_or(""));
  static constexpr std::array<std::string_view, 9> receiverWords = {
      "2.4",        "wireless",   "receiver", "dongle", "hyperspeed",
      "lightspeed", "slipstream", "unifying", "bolt"};
  for (const auto word : receiverWords)
    if (contains(text, word)) return MouseConnectionType::wirelessReceiver;
  // This runs after the receiver words, so a USB device named "receiver" is classed
  // wirelessReceiver, not usb.
  if (contains(transport, "usb")) return MouseConnectionType::usb;
  return MouseConnectionType::unknown;
}

std::int64_t buttonCount(const platform::hid::Device& device) {
  // A set counts a usage shared by several elements only once. Usage 0 is skipped.
  std::set<std::uint32_t> usages;
  for (const auto& element : device.elements())
    if (element.usagePage == 9 && element.usage != 0) usages.insert(element.usage);
  return static_cast<std::int64_t>(usages.size());
}

std::optional<std::int64_t> batteryPercent(platform::hid::Device& device) {
  // Keys are tried in order, and for each key the device's own property comes before the registry
  // search. The first value from 0 to 100 wins.
  for (const std::string_view key : {"BatteryPercent", "BatteryLevel", "BatteryStrength"}) {
    if (auto value = intProperty(device, key); isPercent(value)) return value;
    if (auto value = registryIntProperty(device, key); isPercent(value)) return value;
  }
  for (const auto& element : device.elements()) {
    // Only the battery strength element (page 6, usage 0x20) is read. The first one with a
    // successful read and a usable range gives the answer.
    if (element.usagePage != 6 || element.usage != 0x20) continue;
    const auto reading = device.value(element);
    if (reading.status != platform::hid::Status::success) continue;
    // An empty or inverted range would make span zero or negative, so that element is skipped.
    if (element.logicalMinimum >= element.logicalMaximum) continue;
    // In floating point: the values come from the device and may be extreme.
    const double span =
        static_cast<double>(element.logicalMaximum) - static_cast<double>(element.logicalMinimum);
    const double offset =
        static_cast<double>(reading.value) - static_cast<double>(element.logicalMinimum);
    // For example, min 0, max 255 and reading 128 give 128/255*100 = 50.2, which rounds to 50.
    // Readings outside the range clamp to 0 or 100.
    const double percent = std::clamp(std::round(offset / span * 100.0), 0.0, 100.0);
    return static_cast<std::int64_t>(percent);
  }
  return std::nullopt;
}

std::optional<std::int64_t> dpi(const platform::hid::Device& device) {
  for (const std::string_view key :
       {"DPI", "MouseDPI", "PointerResolution", "HIDPointerResolution"}) {
    // The registry is searched only when the direct property is absent. A direct value of zero or
    // below skips the key without searching.
    auto value = intProperty(device, key);
    if (!value) value = registryIntProperty(device, key);
    if (!value || *value <= 0) continue;
    // Values below 0x10000 are plain DPI. Larger ones are 16.16 fixed point; for example,
    // 0x01900000 (26214400) / 65536 = 400.
    if (*value < 0x10000) return value;
    return rounded(static_cast<double>(*value) / 65536.0);
  }
  return std::nullopt;
}

MouseDeviceTarget mouseDeviceTarget(const platform::hid::DeviceRef& device) {
  namespace keys = platform::hid::keys;
  MouseDeviceTarget target;
  target.device = device;
  target.identifier = deviceIdentifier(*device);
  target.vendorID = intProperty(*device, keys::vendorID);
  target.productID = intProperty(*device, keys::productID);
  // This uses the same fallback name as deviceIdentifier's last field.
  target.productName =
      stringProperty(*device, keys::product).value_or(std::string(unknownProductName));
  target.locationID = intProperty(*device, keys::locationID);
  return target;
}

bool isExternalMouse(const platform::hid::Device& device) {
  namespace keys = platform::hid::keys;
  const std::string product =
      lowercased(stringProperty(device, keys::product).value_or(std::string(unknownProductName)));
  const std::string transport = lowercased(stringProperty(device, keys::transport).value_or(""));
  // A built-in flag rejects the device before any name test.
  if (boolProperty(device, keys::builtIn)) return false;
  if (contains(product, "trackpad") || contains(product, "internal")) return false;
  // Unlike the product tests, the transport must equal "fifo" or "spi" exactly after lowercasing.
  if (transport == "fifo" || transport == "spi") return false;
  // A name with "keyboard" is rejected unless it also says "mouse": "Keyboard and Mouse" is kept,
  // "Wireless Keyboard" is not. Unknown devices ("unknown mouse") pass.
  return !(contains(product, "keyboard") && !contains(product, "mouse"));
}

}  // namespace clikora::mouse_hid
