/*
 * Turns catalog text into numbers and matches HID devices against catalog rows. hexValue removes
 * every "0x", accepts one optional sign, and fails on any non-hex character or on overflow;
 * HexText computes that value once, when it is constructed. A device's properties are read once
 * into HIDMatchProperties, each definition checks them field by field, and mostSpecific chooses
 * among matching entries by a weighted score of the fields each entry sets. The same definitions
 * also become matching dictionaries, so the HID layer opens only the devices a protocol-interface
 * driver could claim.
 */
#include "devices/catalog_matching.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/ascii.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_driver_factory.hpp"

namespace clikora {
namespace catalog {
namespace {

// Every occurrence of "0x", removed in one left-to-right pass (the text left
// behind is not searched again, so "00xx" leaves "0x").
std::string withoutHexPrefixes(std::string_view text) {
  // The result is never longer than the input, so one reservation covers it.
  std::string result;
  result.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    // compare clamps the count at the end of the text, so a lone trailing '0' is compared as "0",
    // does not match, and is kept.
    if (text.compare(index, 2, "0x") == 0) {
      index += 2;
    } else {
      result.push_back(text[index++]);
    }
  }
  return result;
}

// Accepts one ASCII hex digit in either case and gives its value, 0 to 15.
std::optional<unsigned> hexDigit(char character) {
  if (character >= '0' && character <= '9') return static_cast<unsigned>(character - '0');
  if (character >= 'a' && character <= 'f') return static_cast<unsigned>(character - 'a' + 10);
  if (character >= 'A' && character <= 'F') return static_cast<unsigned>(character - 'A' + 10);
  return std::nullopt;
}

struct SignedMagnitude {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// An optional sign and one or more hex digits, read whole; none when the
// magnitude passes `limit` (checked digit by digit, so no length overflows).
std::optional<SignedMagnitude> readSignedHex(std::string_view text, std::uint64_t limit) {
  SignedMagnitude result;
  // Only one leading sign is taken; a second sign fails later as a non-digit.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    result.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // An empty text, or a sign on its own, has no digits and is rejected.
  if (text.empty()) return std::nullopt;
  for (const char character : text) {
    const auto digit = hexDigit(character);
    if (!digit) return std::nullopt;
    // This checks before multiplying that magnitude*16+digit stays within limit. With limit 0xFF:
    // magnitude 15 and digit 15 gives (255-15)/16 = 15, which is not greater, so 0xFF is read;
    // magnitude 16 fails for any digit, so 0x100 is never formed.
    if (result.magnitude > (limit - *digit) / 16) return std::nullopt;
    result.magnitude = result.magnitude * 16 + *digit;
  }
  return result;
}

}  // namespace

// Reads, for example, "-0x10" as "-10" and gives -16; "0x-10" gives the same value, because every
// "0x" is removed before the sign is read.
std::optional<std::int64_t> hexValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The limit is one past the int64 maximum so that the magnitude of the int64 minimum can be
  // read; a positive value that large is rejected just below.
  const auto read = readSignedHex(withoutHexPrefixes(*text), maximum + 1);
  if (!read) return std::nullopt;
  if (!read->negative) {
    if (read->magnitude > maximum) return std::nullopt;
    return static_cast<std::int64_t>(read->magnitude);
  }
  // This magnitude cannot be negated as an int64 without overflow, so it is mapped straight to the
  // minimum.
  if (read->magnitude == maximum + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(read->magnitude);
}

std::optional<std::uint8_t> transactionIDValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The value must fit in one byte; a sign is allowed only on zero, so "-0" gives 0 and "-1" gives
  // none.
  const auto read = readSignedHex(withoutHexPrefixes(*text), 0xFF);
  if (!read || (read->negative && read->magnitude != 0)) return std::nullopt;
  return static_cast<std::uint8_t>(read->magnitude);
}

// HexText read its value when it was constructed, so this only unwraps it.
std::optional<std::int64_t> hexValue(const std::optional<HexText>& text) {
  if (!text) return std::nullopt;
  return text->value();
}

std::string lowercased(std::string_view text) {
  return asciiLowercase(text);
}

// The bus name is compared without regard to case. "usb" needs the transport to be exactly "usb";
// "bluetooth" accepts any transport that contains "bluetooth" or "ble"; any other bus name matches
// nothing. The transport must already be lower case.
bool matchesBus(std::string_view bus, const std::optional<std::string>& lowerCaseTransport) {
  if (!lowerCaseTransport) return false;
  // std::equal with both ranges also compares lengths, so "usbx" does not equal "usb".
  const auto sameIgnoringCase = [](std::string_view text, std::string_view lowerCase) {
    return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(),
                      [](char character, char lower) { return asciiLower(character) == lower; });
  };
  if (sameIgnoringCase(bus, "usb")) return *lowerCaseTransport == "usb";
  if (sameIgnoringCase(bus, "bluetooth"))
    return lowerCaseTransport->find("bluetooth") != std::string::npos ||
           lowerCaseTransport->find("ble") != std::string::npos;
  return false;
}

}  // namespace catalog

namespace {

namespace keys = platform::hid::keys;

// The identity fields: a field whose text reads as a number must equal the
// device's number property; an absent or unreadable field is skipped.
bool matchesHexField(const std::optional<HexText>& field,
                     const std::optional<std::int64_t>& property) {
  // Once the field reads as a number, a device without that property fails, since an empty
  // optional never equals a value.
  const auto expected = catalog::hexValue(field);
  return !expected || property == expected;
}

bool matchesIdentityFields(const HIDMatchDefinition& match, const HIDMatchProperties& device) {
  // The bus is checked only when the definition names one.
  if (match.bus && !catalog::matchesBus(*match.bus, device.transport)) return false;
  return matchesHexField(match.vendorID, device.vendorID) &&
         matchesHexField(match.productID, device.productID);
}

// Report sizes are already numbers; an unset size matches any device.
bool matchesSize(const std::optional<std::int64_t>& size,
                 const std::optional<std::int64_t>& property) {
  return !size || property == size;
}

// Among the candidates in catalog order, the one of greatest specificity; each
// candidate replaces the current best unless its specificity is lower, so the later
// of equals wins.
template <typename Entry, typename Accept>
std::optional<Entry> mostSpecific(const std::vector<Entry>& entries, Accept accept) {
  const Entry* best = nullptr;
  std::int64_t bestSpecificity = 0;
  for (const auto& entry : entries) {
    if (!accept(entry)) continue;
    const auto specificity = entry.match.specificity();
    // The first accepted entry is always taken, even with specificity 0. For accepted entries
    // scoring 20, 28 and 28, the third one wins.
    if (best != nullptr && specificity < bestSpecificity) continue;
    best = &entry;
    bestSpecificity = specificity;
  }
  if (best == nullptr) return std::nullopt;
  // A copy is returned, not a reference into the catalog.
  return *best;
}

// Only drivers attached through a protocol interface are given matching dictionaries.
bool hasProtocolInterfaceAttachment(std::string_view driverID) {
  return MouseDeviceDriverFactory::attachment(driverID) == MouseDriverAttachment::protocolInterface;
}

}  // namespace

// The value is read from text_, because the parameter has already been moved from by then; this
// depends on text_ being declared before value_.
HexText::HexText(std::string text)
    : text_(std::move(text)), value_(catalog::hexValue(std::optional<std::string>(text_))) {}

HIDMatchProperties HIDMatchProperties::of(const platform::hid::Device& device) {
  HIDMatchProperties properties;
  // The transport is stored in lower case, which matchesBus requires.
  if (auto transport = device.stringProperty(keys::transport))
    properties.transport = catalog::lowercased(*transport);
  properties.vendorID = device.numberProperty(keys::vendorID);
  properties.productID = device.numberProperty(keys::productID);
  properties.primaryUsagePage = device.numberProperty(keys::primaryUsagePage);
  properties.primaryUsage = device.numberProperty(keys::primaryUsage);
  properties.maxInputReportSize = device.numberProperty(keys::maxInputReportSize);
  properties.maxOutputReportSize = device.numberProperty(keys::maxOutputReportSize);
  properties.maxFeatureReportSize = device.numberProperty(keys::maxFeatureReportSize);
  return properties;
}

bool HIDMatchDefinition::matches(const platform::hid::Device& device) const {
  return matches(HIDMatchProperties::of(device));
}

bool HIDMatchDefinition::matches(const HIDMatchProperties& device) const {
  if (!matchesIdentityFields(*this, device)) return false;
  if (!matchesHexField(primaryUsagePage, device.primaryUsagePage)) return false;
  if (!matchesHexField(primaryUsage, device.primaryUsage)) return false;
  if (!matchesSize(inputReportSize, device.maxInputReportSize)) return false;
  if (!matchesSize(outputReportSize, device.maxOutputReportSize)) return false;
  if (!matchesSize(featureReportSize, device.maxFeatureReportSize)) return false;
  // An unknown output size counts as 0, so a minimum of 64 rejects a device that reports none.
  if (minimumOutputReportSize && device.maxOutputReportSize.value_or(0) < *minimumOutputReportSize)
    return false;
  return true;
}

bool HIDMatchDefinition::matchesIdentity(const platform::hid::Device& device) const {
  return matchesIdentity(HIDMatchProperties::of(device));
}

bool HIDMatchDefinition::matchesIdentity(const HIDMatchProperties& device) const {
  return matchesIdentityFields(*this, device);
}

// A product ID alone (16) outweighs a bus plus vendor ID (6). A row with vendor and product IDs
// scores 20, which beats a family keyed on usage page and usage (16).
std::int64_t HIDMatchDefinition::specificity() const {
  std::int64_t total = 0;
  if (bus) total += 2;
  if (vendorID) total += 4;
  if (productID) total += 16;
  if (primaryUsagePage) total += 8;
  if (primaryUsage) total += 8;
  if (inputReportSize) total += 4;
  if (outputReportSize) total += 4;
  if (featureReportSize) total += 4;
  if (minimumOutputReportSize) total += 2;
  return total;
}

// Only fields that read as numbers are added, and the bus only when it is usb, written as "USB". A
// bluetooth bus adds nothing, and the minimum output size is never added.
platform::hid::MatchingDictionary HIDMatchDefinition::matchingDictionary() const {
  platform::hid::MatchingDictionary dictionary;
  auto add = [&](std::string_view key, const std::optional<std::int64_t>& value) {
    if (value) dictionary.insert_or_assign(std::string(key), *value);
  };
  if (bus && catalog::lowercased(*bus) == "usb")
    dictionary.insert_or_assign(std::string(keys::transport), std::string("USB"));
  add(keys::vendorID, catalog::hexValue(vendorID));
  add(keys::productID, catalog::hexValue(productID));
  add(keys::primaryUsagePage, catalog::hexValue(primaryUsagePage));
  add(keys::primaryUsage, catalog::hexValue(primaryUsage));
  add(keys::maxInputReportSize, inputReportSize);
  add(keys::maxOutputReportSize, outputReportSize);
  add(keys::maxFeatureReportSize, featureReportSize);
  return dictionary;
}

// The device is read once, and the most specific matching family wins; ties go to the later
// family.
std::optional<ProtocolFamilyDefinition> DeviceCatalog::protocolFamily(
    const platform::hid::Device& device) const {
  const auto properties = HIDMatchProperties::of(device);
  return mostSpecific(protocolFamilies, [&](const ProtocolFamilyDefinition& family) {
    return family.match.matches(properties);
  });
}

std::optional<CatalogDeviceDefinition> DeviceCatalog::deviceDefinition(
    const platform::hid::Device& device) const {
  const auto properties = HIDMatchProperties::of(device);
  return mostSpecific(
      devices, [&](const CatalogDeviceDefinition& row) { return row.match.matches(properties); });
}

// Only identity is compared here (bus, vendor, product), and only for rows of the given driver
// that name a product ID; an empty driverID selects rows that have no driver.
std::optional<CatalogDeviceDefinition> DeviceCatalog::deviceDefinitionMatchingIdentity(
    const platform::hid::Device& device, const std::optional<std::string>& driverID) const {
  const auto properties = HIDMatchProperties::of(device);
  return mostSpecific(devices, [&](const CatalogDeviceDefinition& row) {
    return row.driver == driverID && row.match.productID.has_value() &&
           row.match.matchesIdentity(properties);
  });
}

// Precedence: the row's own level, then experimental for a row with a driver, then the level of
// the first family with driverID (experimental if that family sets none), then basic.
DeviceSupportLevel DeviceCatalog::supportLevel(
    const std::optional<CatalogDeviceDefinition>& definition,
    const std::optional<std::string>& driverID) const {
  if (definition) {
    if (definition->supportLevel) return *definition->supportLevel;
    if (definition->driver) return DeviceSupportLevel::experimental;
  }
  if (driverID) {
    for (const auto& family : protocolFamilies)
      if (family.driver == *driverID)
        return family.supportLevel.value_or(DeviceSupportLevel::experimental);
  }
  return DeviceSupportLevel::basic;
}

std::vector<platform::hid::MatchingDictionary> DeviceCatalog::protocolMatchingDictionaries() const {
  // A dictionary without entries would match every HID device on the system and
  // have the protocol manager open all of them. Such a family or row is left out,
  // as if it were not in the catalog, so rows of that driver still match.
  std::vector<platform::hid::MatchingDictionary> result;
  // These views point into the catalog's family entries and stay valid for the length of this
  // call.
  std::vector<std::string_view> familyDrivers;
  for (const auto& family : protocolFamilies) {
    if (!hasProtocolInterfaceAttachment(family.driver)) continue;
    auto dictionary = family.match.matchingDictionary();
    if (dictionary.empty()) continue;
    familyDrivers.push_back(family.driver);
    result.push_back(std::move(dictionary));
  }
  for (const auto& row : devices) {
    if (!row.driver || !hasProtocolInterfaceAttachment(*row.driver)) continue;
    // A row is added only when its driver has no family dictionary, so a family skipped as empty
    // does not block its rows.
    if (std::find(familyDrivers.begin(), familyDrivers.end(), *row.driver) != familyDrivers.end())
      continue;
    auto dictionary = row.match.matchingDictionary();
    if (!dictionary.empty()) result.push_back(std::move(dictionary));
  }
  return result;
}

}  // namespace clikora
