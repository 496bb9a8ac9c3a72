/*
 * Converts support levels to and from their raw and display texts, and turns catalog families and
 * rows into the MouseDriverConfiguration a driver runs with. A row's DPI stages come from its
 * explicit list when it has one, otherwise from its range expanded by CatalogDPIRange::options.
 * drivenDevices collects the matches of driver-bound rows and of receivers, and bundled loads the
 * catalog resource through decode, falling back to the empty catalog.
 */
#include "devices/device_catalog.hpp"

#include <algorithm>

#include "devices/catalog_matching.hpp"

namespace clikora {

std::string_view toString(DeviceSupportLevel level) {
  switch (level) {
    case DeviceSupportLevel::basic:
      return "basic";
    case DeviceSupportLevel::experimental:
      return "experimental";
    case DeviceSupportLevel::verified:
      return "verified";
  }
  // Reached only for a value outside the three enumerators; such a value reads as basic.
  return "basic";
}

std::optional<DeviceSupportLevel> deviceSupportLevelFromString(std::string_view raw) {
  for (const auto level : kAllDeviceSupportLevels)
    if (toString(level) == raw) return level;
  return std::nullopt;
}

std::string_view title(DeviceSupportLevel level) {
  switch (level) {
    case DeviceSupportLevel::basic:
      return "Catalog-recognized";
    case DeviceSupportLevel::experimental:
      return "Protocol detected";
    case DeviceSupportLevel::verified:
      return "Hardware-verified";
  }
  return "Catalog-recognized";
}

bool allowsWrites(DeviceSupportLevel level) {
  return level == DeviceSupportLevel::verified;
}

std::vector<std::int64_t> CatalogDPIRange::options() const {
  if (minimum <= 0 || maximum < minimum || step <= 0) return {};
  // The catalog comes from outside: the values stay within what a mouse can take
  // and the list within a bounded length, and no step can overflow.
  const std::int64_t top = std::min(maximum, maximumDPI);
  std::vector<std::int64_t> result;
  for (std::int64_t value = minimum; value <= top && result.size() < maximumOptionCount;) {
    result.push_back(value);
    // Testing the gap before adding means value + step is only computed when it stays within top:
    // at value 65000 with top 65535 and step 1000, 1000 > 535 ends the loop.
    if (step > top - value) break;
    value += step;
  }
  return result;
}

MouseDriverConfiguration ProtocolFamilyDefinition::configuration() const {
  MouseDriverConfiguration result;
  result.pollingRateOptions = pollingRateOptions.value_or(std::vector<std::int64_t>{});
  result.transactionID = catalog::transactionIDValue(transactionID);
  return result;
}

MouseDriverConfiguration CatalogDeviceDefinition::configuration() const {
  MouseDriverConfiguration result;
  result.pollingRateOptions = pollingRateOptions.value_or(std::vector<std::int64_t>{});
  result.transactionID = catalog::transactionIDValue(transactionID);
  result.protocolVersion = protocolVersion;
  if (dpiOptions) {
    result.dpiOptions = *dpiOptions;
  } else if (dpiRange) {
    result.dpiOptions = dpiRange->options();
  }
  // The step is taken from the range even when an explicit dpiOptions list supplied the stages.
  if (dpiRange) result.dpiStep = dpiRange->step;
  // A wait outside this span is a slip in the catalog; the driver's default is
  // safer than a request that never waits or one that stalls every read for long.
  if (replyDelayMilliseconds && *replyDelayMilliseconds >= 1 && *replyDelayMilliseconds <= 1000)
    result.replyDelay = std::chrono::milliseconds(*replyDelayMilliseconds);
  result.wiredOnly = wiredOnly.value_or(false);
  return result;
}

std::vector<HIDMatchDefinition> DeviceCatalog::drivenDevices() const {
  std::vector<HIDMatchDefinition> result;
  for (const auto& row : devices)
    if (row.driver) result.push_back(row.match);
  for (const auto& receiver : receivers) result.push_back(receiver.match);
  return result;
}

DeviceCatalog DeviceCatalog::bundled(const platform::Bundle& bundle) {
  const auto contents = bundle.resourceContents("DeviceCatalog", "json");
  if (!contents) return empty();
  // A document that fails decoding gives the same empty catalog as a missing resource.
  return decode(*contents).value_or(empty());
}

}  // namespace clikora
