#pragma once

#include <memory>

namespace clikora {

class RazerBluetoothTransportSource;

// Puts the vendor protocol drivers (Logitech HID++, Razer USB, SteelSeries, and
// Razer over Bluetooth LE when a transport source is given) in the driver
// factory's registry with their real timing; the ids without a driver keep their
// stand-ins, which build nothing.
void installVendorDrivers(std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth = nullptr);

// Keeps the vendor drivers installed for its own life and puts the stand-ins back
// at its end, so that what the drivers hold (the Bluetooth transport, with its
// thread and its Bluetooth connection) ends with its owner's scope, not with the
// process after main has returned.
class VendorDriverInstallation {
 public:
  explicit VendorDriverInstallation(
      std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth = nullptr);
  ~VendorDriverInstallation();
  VendorDriverInstallation(const VendorDriverInstallation&) = delete;
  VendorDriverInstallation& operator=(const VendorDriverInstallation&) = delete;
};

}  // namespace clikora
