#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/bluez_bus.hpp"
#include "platform/linux/bluez_objects.hpp"

namespace clikora::platform::bluez {

// A small stand-in for BlueZ on the session bus (a private one, under
// dbus-run-session): it owns "org.bluez" and serves one adapter with one LE mouse
// that offers the vendor service and a battery, through the ObjectManager,
// Adapter1, Device1, GattService1, GattCharacteristic1 and Battery1 calls and
// signals the Bluetooth layer uses. A write to the vendor request characteristic
// is answered by notifications, one PropertiesChanged signal per frame.
class BluezStandIn {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Responder = std::function<std::vector<Bytes>(const Bytes& written)>;

  static constexpr const char* adapterPath = "/org/bluez/hci0";
  static constexpr const char* devicePath = "/org/bluez/hci0/dev_C8_2E_47_10_95_01";
  static constexpr const char* servicePath = "/org/bluez/hci0/dev_C8_2E_47_10_95_01/service0010";
  static constexpr const char* writePath =
      "/org/bluez/hci0/dev_C8_2E_47_10_95_01/service0010/char0011";
  static constexpr const char* notifyPath =
      "/org/bluez/hci0/dev_C8_2E_47_10_95_01/service0010/char0013";
  static constexpr const char* adapterAddress = "00:1A:7D:DA:71:13";
  static constexpr const char* deviceAddress = "C8:2E:47:10:95:01";

  BluezStandIn();
  ~BluezStandIn();

  // Waits until the stand-in owns its name; false when the bus could not be used.
  bool ready();

  void setResponder(Responder responder);
  void setPowered(bool powered);
  void setConnected(bool connected);
  void setBatteryPercentage(std::uint8_t percentage);
  // The device object goes away, and comes back.
  void removeDevice();
  void addDevice();
  // The vendor service goes away (its objects are removed).
  void removeVendorService();
  // The next object listing is refused as access denied.
  void denyAccess(bool denied);
  // The next connection request fails with this D-Bus error.
  void failNextConnect(std::string errorName);

  [[nodiscard]] std::vector<Bytes> writes() const;
  [[nodiscard]] std::vector<std::string> discoveryCalls() const;
  [[nodiscard]] int connectCalls() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<BusThread> bus_;
};

}  // namespace clikora::platform::bluez
