#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "devices/mouse_device_driver.hpp"
#include "devices/mouse_driver_types.hpp"
#include "platform/hid.hpp"

namespace clikora {

// The registry of the hardware drivers the program knows, in a fixed order:
// "logitech-hidpp" (protocol interface), "razer-vendor-90" (protocol interface),
// "razer-bluetooth" (logical device) and "steelseries" (protocol interface). It
// answers how a driver id is attached to mice and builds a driver for a HID device
// and its catalog configuration.
//
// The drivers live in their own modules, which depend on this one; the composition
// root installs their constructors with setConstructors(). Until then every id is
// registered with a stand-in that builds no driver, so mice keep the generic HID
// read-outs of a mouse without a driver.
class MouseDeviceDriverFactory {
 public:
  using DriverPointer = std::shared_ptr<MouseDeviceDriver>;

  // The constructor behind each registration; an empty one builds nothing.
  struct Constructors {
    std::function<DriverPointer(const platform::hid::DeviceRef& device)> logitechHIDPP;
    // The configuration always carries a transaction id (the default when the
    // catalog names none).
    std::function<DriverPointer(const platform::hid::DeviceRef& device,
                                const MouseDriverConfiguration& configuration)>
        razerUSB;
    std::function<DriverPointer(const platform::hid::DeviceRef& device)> razerBluetooth;
    std::function<DriverPointer(const platform::hid::DeviceRef& device,
                                const MouseDriverConfiguration& configuration)>
        steelSeries;
  };

  // The registration ids in registry order.
  static constexpr std::array<std::string_view, 4> registrationIDs = {
      "logitech-hidpp", "razer-vendor-90", "razer-bluetooth", "steelseries"};

  // The transaction id a Razer USB driver gets when the catalog names none.
  static constexpr std::uint8_t defaultRazerTransactionID = 0xFF;

  MouseDeviceDriverFactory() = delete;

  // Builds the driver registered under `driverID` (exact, case-sensitive) for the
  // device, or null when the id is unknown or the driver refuses the device.
  static DriverPointer make(
      std::string_view driverID, const platform::hid::DeviceRef& device,
      const MouseDriverConfiguration& configuration = MouseDriverConfiguration::empty());

  // The attachment of a registration id; none for an unknown id.
  static std::optional<MouseDriverAttachment> attachment(std::string_view driverID);
  // Whether the driver exchanges reports with its devices through their HID
  // device (on Linux, the hidraw node), and so needs that node opened: all but
  // "razer-bluetooth", which speaks GATT through the Bluetooth stack. None for an
  // unknown id.
  static std::optional<bool> talksThroughHIDDevice(std::string_view driverID);

  // Installs the constructors behind the registrations and returns the previous
  // ones. Called once at start-up, before the first device refresh.
  static Constructors setConstructors(Constructors constructors);
  // The stand-ins in force until the drivers are installed: they refuse every device.
  static Constructors standInConstructors();
};

}  // namespace clikora
