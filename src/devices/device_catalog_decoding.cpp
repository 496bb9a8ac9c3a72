// Strict reading of the catalog document: a missing required key, a value of
// another type or an unknown support level anywhere rejects the whole document.
// Keys the format does not name are ignored; null reads as absent for optional keys.

#include "base/json.hpp"
#include "devices/device_catalog.hpp"

namespace clikora {
namespace {

// Reads an optional array key: an absent key and a JSON null both give none, while [] gives an
// empty vector, so callers can tell an omitted list from an empty one.
template <typename T>
std::optional<std::vector<T>> optionalArray(const json::ObjectReader& reader,
                                            std::string_view key) {
  const json::Value* value = reader.find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  try {
    return json::decodeArray<T>(*value);
  } catch (const json::DecodeError& error) {
    // One bad element fails the whole array; its message goes to fail together with this key.
    json::detail::fail(error.what(), key);
  }
}

}  // namespace
}  // namespace clikora

template <>
struct clikora::json::Coder<clikora::HIDMatchDefinition> {
  // Every key is optional, so an object {} decodes to a match that constrains nothing.
  static HIDMatchDefinition decode(const Value& value) {
    const ObjectReader reader(value);
    HIDMatchDefinition match;
    // The bus text is kept as written; letter case is ignored only when matching.
    match.bus = reader.optional<std::string>("bus");
    // The optional text converts through HexText's implicit constructor, so the hex value is read
    // here, once per field; a text that is not hexadecimal still decodes and leaves the field with
    // no value.
    match.vendorID = reader.optional<std::string>("vendorID");
    match.productID = reader.optional<std::string>("productID");
    match.primaryUsagePage = reader.optional<std::string>("primaryUsagePage");
    match.primaryUsage = reader.optional<std::string>("primaryUsage");
    // Report sizes are taken as given; no range is checked while decoding.
    match.inputReportSize = reader.optional<std::int64_t>("inputReportSize");
    match.outputReportSize = reader.optional<std::int64_t>("outputReportSize");
    match.featureReportSize = reader.optional<std::int64_t>("featureReportSize");
    match.minimumOutputReportSize = reader.optional<std::int64_t>("minimumOutputReportSize");
    return match;
  }
};

template <>
struct clikora::json::Coder<clikora::CatalogDPIRange> {
  // All three keys are required but not checked for sense; an unusable range still decodes and
  // later yields no DPI stages.
  static CatalogDPIRange decode(const Value& value) {
    const ObjectReader reader(value);
    CatalogDPIRange range;
    range.minimum = reader.required<std::int64_t>("minimum");
    range.maximum = reader.required<std::int64_t>("maximum");
    range.step = reader.required<std::int64_t>("step");
    return range;
  }
};

template <>
struct clikora::json::Coder<clikora::ProtocolFamilyDefinition> {
  static ProtocolFamilyDefinition decode(const Value& value) {
    const ObjectReader reader(value);
    ProtocolFamilyDefinition family;
    family.id = reader.required<std::string>("id");
    family.driver = reader.required<std::string>("driver");
    // Absent or null gives none; a text naming no level fails the document through the enum
    // coding.
    family.supportLevel = reader.optional<DeviceSupportLevel>("supportLevel");
    family.match = reader.required<HIDMatchDefinition>("match");
    family.pollingRateOptions = optionalArray<std::int64_t>(reader, "pollingRateOptions");
    family.transactionID = reader.optional<std::string>("transactionID");
    return family;
  }
};

template <>
struct clikora::json::Coder<clikora::CatalogDeviceDefinition> {
  static CatalogDeviceDefinition decode(const Value& value) {
    const ObjectReader reader(value);
    CatalogDeviceDefinition row;
    row.id = reader.required<std::string>("id");
    row.name = reader.optional<std::string>("name");
    row.driver = reader.optional<std::string>("driver");
    row.supportLevel = reader.optional<DeviceSupportLevel>("supportLevel");
    row.match = reader.required<HIDMatchDefinition>("match");
    row.pollingRateOptions = optionalArray<std::int64_t>(reader, "pollingRateOptions");
    row.transactionID = reader.optional<std::string>("transactionID");
    row.protocolVersion = reader.optional<std::int64_t>("protocolVersion");
    // A row may carry both dpiOptions and dpiRange; configuration prefers the list.
    row.dpiOptions = optionalArray<std::int64_t>(reader, "dpiOptions");
    row.dpiRange = reader.optional<CatalogDPIRange>("dpiRange");
    // Any integer is accepted here; configuration keeps only 1 to 1000 ms.
    row.replyDelayMilliseconds = reader.optional<std::int64_t>("replyDelayMilliseconds");
    row.wiredOnly = reader.optional<bool>("wiredOnly");
    return row;
  }
};

template <>
struct clikora::json::Coder<clikora::CatalogReceiverDefinition> {
  static CatalogReceiverDefinition decode(const Value& value) {
    const ObjectReader reader(value);
    CatalogReceiverDefinition receiver;
    receiver.id = reader.required<std::string>("id");
    receiver.name = reader.optional<std::string>("name");
    receiver.driver = reader.required<std::string>("driver");
    receiver.match = reader.required<HIDMatchDefinition>("match");
    return receiver;
  }
};

namespace clikora {

std::optional<DeviceCatalog> DeviceCatalog::decode(std::string_view document) {
  try {
    const json::Value root = json::parse(document);
    const json::ObjectReader reader(root);
    DeviceCatalog catalog;
    // The version is read first but checked only after every array has decoded, so a document of
    // another version with a broken array ends the same way, as none.
    catalog.schemaVersion = reader.required<std::int64_t>("schemaVersion");
    catalog.protocolFamilies = reader.requiredArray<ProtocolFamilyDefinition>("protocolFamilies");
    catalog.devices = reader.requiredArray<CatalogDeviceDefinition>("devices");
    // A missing or null receivers key leaves the list empty.
    catalog.receivers = optionalArray<CatalogReceiverDefinition>(reader, "receivers")
                            .value_or(std::vector<CatalogReceiverDefinition>{});
    if (catalog.schemaVersion != 1 && catalog.schemaVersion != 2) return std::nullopt;
    return catalog;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  } catch (const json::Value::exception&) {
    return std::nullopt;
  }
}

}  // namespace clikora
