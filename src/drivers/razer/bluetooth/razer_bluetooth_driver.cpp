/*
 * Builds one driver per Razer Bluetooth mouse from its HID device properties and sends every
 * metric read and DPI write to a transport it fetches through `transport_` on each call. `make`
 * returns null unless the device has a numeric location, a product name and a transport name
 * mentioning Bluetooth or BLE. `represents` matches devices by location alone. `readMetrics`
 * copies out only the fields the caller asked for, and it returns empty metrics when there is no
 * transport or no answer.
 */
#include "drivers/razer/bluetooth/razer_bluetooth_driver.hpp"

#include <utility>

#include "settings/unicode_text.hpp"

namespace clikora {

namespace keys = platform::hid::keys;
using Fields = MouseDriverMetricFields;

std::shared_ptr<RazerBluetoothDriver> RazerBluetoothDriver::make(
    const platform::hid::DeviceRef& device, TransportSource transport) {
  if (!device) return nullptr;
  const auto location = device->numberProperty(keys::locationID);
  if (!location) return nullptr;
  auto product = device->stringProperty(keys::product);
  if (!product) return nullptr;
  const auto transportName = device->stringProperty(keys::transport);
  if (!transportName) return nullptr;
  // The match is a substring test on the lowercased name, so "Bluetooth Low Energy" and "BLE" both
  // pass, while "USB" fails both tests and the device gets no driver.
  const std::string lowered = lowercased(*transportName);
  if (lowered.find("bluetooth") == std::string::npos && lowered.find("ble") == std::string::npos)
    return nullptr;
  std::optional<Uuid> identifier;
  // When the unique ID is missing or does not parse as a UUID, the identifier stays empty and the
  // transport falls back to the product name to find and key the mouse.
  if (const auto unique = device->stringProperty(keys::physicalDeviceUniqueID))
    identifier = Uuid::parse(*unique);
  // The constructor is private, so `new` is used here instead of `std::make_shared`.
  return std::shared_ptr<RazerBluetoothDriver>(
      new RazerBluetoothDriver(*location, std::move(*product), identifier, std::move(transport)));
}

RazerBluetoothDriver::RazerBluetoothDriver(std::int64_t locationID, std::string deviceName,
                                           std::optional<Uuid> peripheralIdentifier,
                                           TransportSource transport)
    : locationID_(locationID),
      deviceName_(std::move(deviceName)),
      peripheralIdentifier_(peripheralIdentifier),
      transport_(std::move(transport)) {}

bool RazerBluetoothDriver::represents(const platform::hid::DeviceRef& device) const {
  return device && device->numberProperty(keys::locationID) == locationID_;
}

MouseDriverMetrics RazerBluetoothDriver::readMetrics(MouseDriverMetricFields fields) {
  MouseDriverMetrics metrics;
  // The source is called on every read, so an empty source or a null transport gives default
  // (empty) metrics instead of failing.
  const auto transport = transport_ ? transport_() : nullptr;
  if (!transport) return metrics;
  const auto answer = transport->readMetrics(peripheralIdentifier_, deviceName_, fields);
  if (!answer) return metrics;
  if (fields.contains(Fields::battery)) metrics.batteryPercent = answer->batteryPercent;
  if (fields.contains(Fields::dpi)) metrics.dpi = answer->dpi;
  // An empty stage list from the transport leaves `dpiOptions` at its default, so callers never
  // see an empty list replace nothing.
  if (fields.contains(Fields::capabilities) && !answer->dpiOptions.empty())
    metrics.dpiOptions = answer->dpiOptions;
  return metrics;
}

bool RazerBluetoothDriver::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) {
  const auto transport = transport_ ? transport_() : nullptr;
  // Short-circuit: with no transport the write reports false without calling anything.
  return transport && transport->setDPI(dpi, options, peripheralIdentifier_, deviceName_);
}

}  // namespace clikora
