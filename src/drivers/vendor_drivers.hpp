#pragma once

#include <memory>

namespace clikora {

class RazerBluetoothTransportSource;

// Puts the vendor protocol drivers (Logitech HID++, Razer USB, SteelSeries, and
// Razer over Bluetooth LE when a transport source is given) in the driver
// factory's registry with their real timing; the ids without a driver keep their
// stand-ins, which build nothing.
void installVendorDrivers(std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth = nullptr);

}  // namespace clikora
