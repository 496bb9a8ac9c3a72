#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "devices/mouse_driver_types.hpp"
#include "platform/bundle.hpp"
#include "platform/hid.hpp"

namespace clikora {

// How far a mouse is supported. Raw values "basic", "experimental", "verified".
enum class DeviceSupportLevel { basic, experimental, verified };

inline constexpr std::array<DeviceSupportLevel, 3> kAllDeviceSupportLevels = {
    DeviceSupportLevel::basic, DeviceSupportLevel::experimental, DeviceSupportLevel::verified};

std::string_view toString(DeviceSupportLevel level);
// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<DeviceSupportLevel> deviceSupportLevelFromString(std::string_view raw);
// "Catalog-recognized", "Protocol detected", "Hardware-verified".
std::string_view title(DeviceSupportLevel level);
// Only hardware-verified mice accept changes under a driver that requires them.
bool allowsWrites(DeviceSupportLevel level);

// DPI stages written as a range in the catalog.
struct CatalogDPIRange {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t step = 0;

  // The highest DPI and the most stages a range produces, whatever the catalog says.
  static constexpr std::int64_t maximumDPI = 65535;
  static constexpr std::size_t maximumOptionCount = 1024;

  // minimum, minimum + step, ... up to maximum, ascending; empty when the range is
  // unusable (minimum not above 0, maximum below minimum, step not above 0). Values
  // above maximumDPI are never produced and the list stops after
  // maximumOptionCount entries.
  [[nodiscard]] std::vector<std::int64_t> options() const;
  bool operator==(const CatalogDPIRange&) const = default;
};

// A hexadecimal text of the catalog, read as a number once, when it is set (see
// catalog::hexValue); none when it does not read as one. Equal when the texts are.
class HexText {
 public:
  HexText(std::string text);  // NOLINT(google-explicit-constructor): set like a text
  HexText(const char* text) : HexText(std::string(text)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::optional<std::int64_t> value() const { return value_; }
  bool operator==(const HexText& other) const { return text_ == other.text_; }

 private:
  std::string text_;
  std::optional<std::int64_t> value_;
};

// The properties of a HID device that matching reads, each read once.
struct HIDMatchProperties {
  std::optional<std::string> transport;  // in lower case
  std::optional<std::int64_t> vendorID;
  std::optional<std::int64_t> productID;
  std::optional<std::int64_t> primaryUsagePage;
  std::optional<std::int64_t> primaryUsage;
  std::optional<std::int64_t> maxInputReportSize;
  std::optional<std::int64_t> maxOutputReportSize;
  std::optional<std::int64_t> maxFeatureReportSize;

  static HIDMatchProperties of(const platform::hid::Device& device);
};

// How a HID device is recognised; every field is optional and an absent field
// constrains nothing. The four identity fields are hexadecimal texts.
struct HIDMatchDefinition {
  std::optional<std::string> bus;  // "usb" or "bluetooth", any letter case
  std::optional<HexText> vendorID;
  std::optional<HexText> productID;
  std::optional<HexText> primaryUsagePage;
  std::optional<HexText> primaryUsage;
  std::optional<std::int64_t> inputReportSize;
  std::optional<std::int64_t> outputReportSize;
  std::optional<std::int64_t> featureReportSize;
  std::optional<std::int64_t> minimumOutputReportSize;

  // Every present field holds for the device.
  [[nodiscard]] bool matches(const platform::hid::Device& device) const;
  [[nodiscard]] bool matches(const HIDMatchProperties& device) const;
  // Only bus, vendor id and product id are tested.
  [[nodiscard]] bool matchesIdentity(const platform::hid::Device& device) const;
  [[nodiscard]] bool matchesIdentity(const HIDMatchProperties& device) const;
  // The sum of the weights of the present fields (at most 52).
  [[nodiscard]] std::int64_t specificity() const;
  // The dictionary a HID manager matches the device with; the bluetooth bus and
  // the minimum output size have no entry.
  [[nodiscard]] platform::hid::MatchingDictionary matchingDictionary() const;

  bool operator==(const HIDMatchDefinition&) const = default;
};

// A vendor protocol interface and the driver that serves it.
struct ProtocolFamilyDefinition {
  std::string id;
  std::string driver;
  std::optional<DeviceSupportLevel> supportLevel;
  HIDMatchDefinition match;
  std::optional<std::vector<std::int64_t>> pollingRateOptions;
  std::optional<std::string> transactionID;  // hexadecimal text

  // Polling rates and transaction id; a family never carries DPI settings or a
  // protocol version.
  [[nodiscard]] MouseDriverConfiguration configuration() const;
  bool operator==(const ProtocolFamilyDefinition&) const = default;
};

// One mouse model.
struct CatalogDeviceDefinition {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> driver;
  std::optional<DeviceSupportLevel> supportLevel;
  HIDMatchDefinition match;
  std::optional<std::vector<std::int64_t>> pollingRateOptions;
  std::optional<std::string> transactionID;  // hexadecimal text
  std::optional<std::int64_t> protocolVersion;
  std::optional<std::vector<std::int64_t>> dpiOptions;
  std::optional<CatalogDPIRange> dpiRange;  // used when dpiOptions is absent
  // How long the model needs between a request and its reply, where it needs
  // longer than its driver's default; taken only between 1 and 1000.
  std::optional<std::int64_t> replyDelayMilliseconds;
  // The model has no wireless mode, so no battery to ask for.
  std::optional<bool> wiredOnly;

  [[nodiscard]] MouseDriverConfiguration configuration() const;
  bool operator==(const CatalogDeviceDefinition&) const = default;
};

// A wireless receiver whose vendor interface a driver talks through to reach the
// mice paired with it. It is no mouse and takes part in no lookup: it is listed so
// that the access the program needs can be granted to exactly the devices it
// drives (see drivenDevices).
struct CatalogReceiverDefinition {
  std::string id;
  std::optional<std::string> name;
  std::string driver;
  HIDMatchDefinition match;

  bool operator==(const CatalogReceiverDefinition&) const = default;
};

// The device catalog: the vendor protocol families and the mouse models the
// program knows, in document order (which decides ties). Read once from the
// bundle's "DeviceCatalog.json"; any fault in the document gives the empty catalog.
struct DeviceCatalog {
  std::int64_t schemaVersion = 2;
  std::vector<ProtocolFamilyDefinition> protocolFamilies;
  std::vector<CatalogDeviceDefinition> devices;
  std::vector<CatalogReceiverDefinition> receivers;  // "receivers", optional

  // Schema version 2, nothing listed.
  static DeviceCatalog empty() { return {}; }
  // The bundle's catalog, or the empty catalog when it is missing or invalid.
  static DeviceCatalog bundled(const platform::Bundle& bundle);
  // Strict decoding of a whole document; none when anything is wrong with it or
  // its schema version is not 1 or 2.
  static std::optional<DeviceCatalog> decode(std::string_view document);

  // The most specific family whose match holds for the device; the later of equals.
  [[nodiscard]] std::optional<ProtocolFamilyDefinition> protocolFamily(
      const platform::hid::Device& device) const;
  // The most specific row whose match holds for the device; the later of equals.
  [[nodiscard]] std::optional<CatalogDeviceDefinition> deviceDefinition(
      const platform::hid::Device& device) const;
  // The most specific row for the driver (a row without a driver when none is
  // given) whose match names a product id and whose identity fits the device.
  [[nodiscard]] std::optional<CatalogDeviceDefinition> deviceDefinitionMatchingIdentity(
      const platform::hid::Device& device, const std::optional<std::string>& driverID) const;
  // The support level of a mouse with the given row and bound driver.
  [[nodiscard]] DeviceSupportLevel supportLevel(
      const std::optional<CatalogDeviceDefinition>& definition,
      const std::optional<std::string>& driverID) const;
  // What the protocol HID manager matches: the families served by protocol-interface
  // drivers, then the rows whose protocol-interface driver no such family serves,
  // each in catalog order. Entries that would match every HID device are left out.
  [[nodiscard]] std::vector<platform::hid::MatchingDictionary> protocolMatchingDictionaries() const;
  // The HID devices a driver talks to, by identity: every row that names a driver,
  // then every receiver, in catalog order. A row without a driver is only
  // recognised and is left out.
  [[nodiscard]] std::vector<HIDMatchDefinition> drivenDevices() const;

  bool operator==(const DeviceCatalog&) const = default;
};

}  // namespace clikora

template <>
struct clikora::json::EnumCoding<clikora::DeviceSupportLevel> {
  static std::string_view toRaw(DeviceSupportLevel level) { return toString(level); }
  static std::optional<DeviceSupportLevel> fromRaw(std::string_view raw) {
    return deviceSupportLevelFromString(raw);
  }
};
