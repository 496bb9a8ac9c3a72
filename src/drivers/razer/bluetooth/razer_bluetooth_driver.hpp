#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/uuid.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "platform/hid.hpp"

namespace clikora {

// The driver for a Razer mouse connected over Bluetooth LE. The mouse's own HID
// device only identifies it (location, product name, peripheral identifier); every
// read and write goes over GATT through the one transport that serves all such
// mice. It reads the battery level, the DPI and the DPI stages, changes the DPI by
// selecting a stage, and never reports a connection state. Reads and writes block
// for up to 4 s and belong on the device metrics queue.
class RazerBluetoothDriver final : public MouseDeviceDriver {
 public:
  // Gives the shared transport, made on first use.
  using TransportSource = std::function<std::shared_ptr<RazerBluetoothTransport>()>;

  // Builds the driver, or null when the device has no numeric "LocationID", no text
  // "Product", or a "Transport" that names neither Bluetooth nor BLE. The
  // peripheral identifier comes from "PhysicalDeviceUniqueID" when it holds a UUID.
  static std::shared_ptr<RazerBluetoothDriver> make(const platform::hid::DeviceRef& device,
                                                    TransportSource transport);

  // MouseDeviceDriver
  [[nodiscard]] std::string driverID() const override { return "razer-bluetooth"; }
  [[nodiscard]] std::int64_t locationID() const override { return locationID_; }
  [[nodiscard]] bool canChangeDPI() const override { return true; }
  // Any HID device at the mouse's location: the mouse's device handles change as
  // it reconnects, its location does not.
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override;
  using MouseDeviceDriver::readMetrics;
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override;
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) override;

  [[nodiscard]] const std::optional<Uuid>& peripheralIdentifier() const {
    return peripheralIdentifier_;
  }
  [[nodiscard]] const std::string& deviceName() const { return deviceName_; }

 private:
  RazerBluetoothDriver(std::int64_t locationID, std::string deviceName,
                       std::optional<Uuid> peripheralIdentifier, TransportSource transport);

  const std::int64_t locationID_;
  const std::string deviceName_;
  const std::optional<Uuid> peripheralIdentifier_;
  const TransportSource transport_;
};

}  // namespace clikora
