// The device record built from one HID device, and the rule that decides whether
// hardware changes may go to a mouse.
#include <array>
#include <string_view>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "devices/mouse_device_manager_identity.hpp"

namespace clikora {

namespace {

// The makers of the vendors the catalog's mice come from, by vendor id (the same
// on USB and Bluetooth).
struct VendorMaker {
  std::int64_t vendorID;
  std::string_view maker;
};
// The vendor IDs are compared against the catalog row's vendor match.
constexpr std::array<VendorMaker, 3> kVendorMakers = {{
    {0x046D, "Logitech"},
    {0x1038, "SteelSeries"},
    {0x1532, "Razer"},
}};

// The maker of the vendor a catalog row names; none without a row or a known vendor.
std::optional<std::string> catalogMaker(const std::optional<CatalogDeviceDefinition>& definition) {
  // Both a missing row and a row without a vendor ID give none.
  if (!definition || !definition->match.vendorID) return std::nullopt;
  const auto vendorID = definition->match.vendorID->value();
  for (const VendorMaker& entry : kVendorMakers)
    if (vendorID == entry.vendorID) return std::string(entry.maker);
  return std::nullopt;
}

}  // namespace

bool MouseDeviceManager::canWriteHardwareSettings(DeviceSupportLevel supportLevel,
                                                  const DriverPointer& driver) {
  if (!driver) return false;
  // A driver restricted to verified devices writes only at a support level that allows it. Any
  // other driver writes when it can change at least one setting.
  if (driver->writePolicy() == MouseDriverWritePolicy::verifiedDevice)
    return allowsWrites(supportLevel);
  return driver->canChangeDPI() || driver->canChangePollingRate() || driver->canChangeLighting();
}

bool MouseDeviceManager::canWriteHardwareSettings(const MouseDevice& device) const {
  // Uses the driver bound now, not the one the record was built with.
  return canWriteHardwareSettings(device.supportLevel, boundDriver(device.id));
}

std::optional<MouseDevice> MouseDeviceManager::makeDevice(
    const platform::hid::DeviceRef& device, const DriverPointer& driver,
    const std::optional<CatalogDeviceDefinition>& definition, DeviceSupportLevel supportLevel) {
  namespace keys = platform::hid::keys;
  using mouse_hid::intProperty;
  using mouse_hid::stringProperty;
  const platform::hid::Device& hid = *device;

  // A device that is not an external mouse gets no record and leaves the cache unchanged.
  if (!mouse_hid::isExternalMouse(hid)) return std::nullopt;
  const std::string productName =
      stringProperty(hid, keys::product).value_or(std::string(mouse_hid::unknownProductName));
  const auto manufacturer = stringProperty(hid, keys::manufacturer);
  const auto transport = stringProperty(hid, keys::transport);
  const std::string id = mouse_hid::deviceIdentifier(hid);

  // Metrics remembered from earlier records or live reads of the same identity.
  std::optional<CachedDeviceMetrics> cached;
  if (const auto entry = cachedMetrics_.find(id); entry != cachedMetrics_.end())
    cached = entry->second;

  CachedDeviceMetrics metrics;
  // A fresh HID reading is preferred; the cached value fills in only when the read returns none.
  metrics.batteryPercent = mouse_hid::batteryPercent(*device);
  if (!metrics.batteryPercent && cached) metrics.batteryPercent = cached->batteryPercent;
  metrics.dpi = mouse_hid::dpi(hid);
  if (!metrics.dpi && cached) metrics.dpi = cached->dpi;
  if (cached) metrics.dpiOptions = cached->dpiOptions;
  // A cached model name, which a driver may have reported, comes before the catalog's name.
  metrics.modelName = cached && cached->modelName ? cached->modelName
                                                  : (definition ? definition->name : std::nullopt);
  if (cached) metrics.lightingZones = cached->lightingZones;

  std::optional<std::int64_t> pollingRate;
  // The polling rate has no HID source here, so it carries over from the published record with the
  // same ID.
  for (const auto& listed : connectedDevices.get()) {
    if (listed.id == id) {
      pollingRate = listed.pollingRateHz;
      break;
    }
  }

  const auto type = mouse_hid::connectionType(transport, productName, manufacturer);
  // The default is connected. A remembered state overrides it; otherwise, a receiver mouse whose
  // driver reports connection starts as unknown.
  std::optional<bool> isConnected = true;
  if (const auto state = connectionStates_.find(id); state != connectionStates_.end())
    isConnected = state->second;
  else if (driver && driver->reportsConnectionState() &&
           type == MouseConnectionType::wirelessReceiver)
    isConnected = std::nullopt;  // unknown until the driver reports
  const bool canWrite = canWriteHardwareSettings(supportLevel, driver);

  // Written before the record returns, so the next rebuild sees these values.
  cachedMetrics_[id] = metrics;

  MouseDevice record;
  record.id = id;
  record.productName = productName;
  record.modelName = metrics.modelName;
  // The kernel names no maker for a Bluetooth HID device; a catalogued mouse then
  // takes its vendor's, as a receiver's mouse takes the receiver's.
  record.manufacturer = manufacturer ? manufacturer : catalogMaker(definition);
  record.supportLevel = supportLevel;
  record.catalogID = definition ? std::optional<std::string>(definition->id) : std::nullopt;
  record.driverID = driver ? std::optional<std::string>(driver->driverID())
                           : (definition ? definition->driver : std::nullopt);
  record.driverActive = driver != nullptr;
  record.connectionType = type;
  record.isConnected = isConnected;
  record.rawTransport = transport;
  record.batteryPercent = metrics.batteryPercent;
  record.dpi = metrics.dpi;
  record.pollingRateHz = pollingRate;
  record.buttonCount = mouse_hid::buttonCount(hid);
  record.vendorID = intProperty(hid, keys::vendorID);
  record.productID = intProperty(hid, keys::productID);
  record.versionNumber = intProperty(hid, keys::versionNumber);
  record.serialNumber = stringProperty(hid, keys::serialNumber);
  record.locationID = intProperty(hid, keys::locationID);
  record.primaryUsagePage = intProperty(hid, keys::primaryUsagePage);
  record.primaryUsage = intProperty(hid, keys::primaryUsage);
  record.maxInputReportSize = intProperty(hid, keys::maxInputReportSize);
  record.maxOutputReportSize = intProperty(hid, keys::maxOutputReportSize);
  record.maxFeatureReportSize = intProperty(hid, keys::maxFeatureReportSize);
  record.dpiOptions = metrics.dpiOptions;
  // canWrite is already false without a driver. Unlike the live read, this does not keep a
  // previously known true.
  record.canChangePollingRate = canWrite && driver && driver->canChangePollingRate();
  record.lightingZones = metrics.lightingZones;
  return record;
}

}  // namespace clikora
