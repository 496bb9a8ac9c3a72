#pragma once

#include <memory>

#include "platform/bluetooth.hpp"
#include "platform/linux/bluez_bus.hpp"

namespace clikora::platform::bluez {

// Bluetooth LE through BlueZ over D-Bus. Each central keeps a copy of BlueZ's
// object tree (only signals from the bus name's current owner are taken) and maps
// it onto the Bluetooth layer: Adapter1 gives the radio's state (no adapter:
// unsupported; access refused: unauthorized), Device1 the peripherals (named by
// the identifier derived from the adapter's and the device's addresses, as the
// HID layer names them), GattService1 and GattCharacteristic1 the GATT table, and
// Battery1 the Battery Level that BlueZ keeps for itself. Connections are made
// with Device1.Connect and never dropped: the same link carries the mouse's input.
class BluezCentralFactory final : public bluetooth::CentralFactory {
 public:
  explicit BluezCentralFactory(BusKind bus = BusKind::system) : bus_(bus) {}
  [[nodiscard]] bluetooth::CentralRef makeCentral(std::shared_ptr<SerialQueue> queue) override;

 private:
  BusKind bus_;
};

}  // namespace clikora::platform::bluez
