#include "drivers/vendor_drivers.hpp"

#include "devices/mouse_device_driver_factory.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_driver.hpp"
#include "drivers/razer/razer_mouse_driver.hpp"
#include "drivers/steelseries/steelseries_mouse_driver.hpp"

namespace clikora {

void installVendorDrivers(std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth) {
  auto constructors = MouseDeviceDriverFactory::standInConstructors();
  constructors.logitechHIDPP =
      [](const platform::hid::DeviceRef& device) -> MouseDeviceDriverFactory::DriverPointer {
    return LogitechHIDPPInterface::make(device);
  };
  constructors.razerUSB =
      [](const platform::hid::DeviceRef& device,
         const MouseDriverConfiguration& configuration) -> MouseDeviceDriverFactory::DriverPointer {
    return RazerMouseDriver::make(device, configuration);
  };
  constructors.steelSeries =
      [](const platform::hid::DeviceRef& device,
         const MouseDriverConfiguration& configuration) -> MouseDeviceDriverFactory::DriverPointer {
    return SteelSeriesMouseDriver::make(device, configuration);
  };
  if (razerBluetooth)
    constructors.razerBluetooth =
        [razerBluetooth](
            const platform::hid::DeviceRef& device) -> MouseDeviceDriverFactory::DriverPointer {
      // The lambda shares ownership of the source for as long as this table stays installed. Each
      // driver gets a function that asks the source for its transport when it is called, not once
      // at install.
      return RazerBluetoothDriver::make(device, [razerBluetooth] { return razerBluetooth->get(); });
    };
  MouseDeviceDriverFactory::setConstructors(std::move(constructors));
}

VendorDriverInstallation::VendorDriverInstallation(
    std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth) {
  installVendorDrivers(std::move(razerBluetooth));
}

VendorDriverInstallation::~VendorDriverInstallation() {
  // The drivers taken out are released here, outside the registry's lock.
  MouseDeviceDriverFactory::setConstructors(MouseDeviceDriverFactory::standInConstructors());
}

}  // namespace clikora
