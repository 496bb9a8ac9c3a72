#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/uuid.hpp"
#include "platform/bluetooth.hpp"

// BlueZ's objects as plain values: the tree that its ObjectManager reports
// (GetManagedObjects, then InterfacesAdded, InterfacesRemoved and
// PropertiesChanged), and what the Bluetooth layer reads from it. Pure functions
// over values, so that the mapping is tested without a bus.
namespace clikora::platform::bluez {

inline constexpr std::string_view service = "org.bluez";
inline constexpr std::string_view adapterInterface = "org.bluez.Adapter1";
inline constexpr std::string_view deviceInterface = "org.bluez.Device1";
inline constexpr std::string_view gattServiceInterface = "org.bluez.GattService1";
inline constexpr std::string_view gattCharacteristicInterface = "org.bluez.GattCharacteristic1";
inline constexpr std::string_view batteryInterface = "org.bluez.Battery1";

// A property value, as far as BlueZ's objects need one: booleans, any integer,
// texts and object paths, lists of them, and byte arrays.
using Value = std::variant<bool, std::int64_t, std::string, std::vector<std::string>,
                           std::vector<std::uint8_t>>;
using Properties = std::map<std::string, Value, std::less<>>;
using Interfaces = std::map<std::string, Properties, std::less<>>;

// The objects below BlueZ's root, by object path.
class ObjectTree {
 public:
  // An object's interfaces appear (merged into what is known of the object).
  void add(const std::string& path, const Interfaces& interfaces);
  // Interfaces go away; an object without interfaces is gone.
  void remove(const std::string& path, const std::vector<std::string>& interfaces);
  // Properties of one interface change or become unknown.
  void change(const std::string& path, std::string_view interface, const Properties& changed,
              const std::vector<std::string>& invalidated);

  [[nodiscard]] const Properties* find(std::string_view path, std::string_view interface) const;
  // The paths of the objects that have `interface`, in path order.
  [[nodiscard]] std::vector<std::string> paths(std::string_view interface) const;

 private:
  std::map<std::string, Interfaces, std::less<>> objects_;
};

[[nodiscard]] std::optional<bool> boolValue(const Properties& properties, std::string_view name);
[[nodiscard]] std::optional<std::int64_t> integerValue(const Properties& properties,
                                                       std::string_view name);
[[nodiscard]] std::optional<std::string> textValue(const Properties& properties,
                                                   std::string_view name);
[[nodiscard]] std::vector<std::string> textListValue(const Properties& properties,
                                                     std::string_view name);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> bytesValue(const Properties& properties,
                                                                  std::string_view name);

// What the radio's state is: no adapter is unsupported; the first adapter's
// "Powered" decides on or off.
[[nodiscard]] bluetooth::ManagerState managerState(const ObjectTree& tree);
// The state when asking BlueZ failed with this D-Bus error: access refused is
// unauthorized; BlueZ not running is unsupported; anything else is unknown.
[[nodiscard]] bluetooth::ManagerState managerStateForError(std::string_view errorName);

// The outcome a failed BlueZ call stands for.
[[nodiscard]] bluetooth::Status statusForError(std::string_view errorName);

struct DeviceInfo {
  std::string path;
  Uuid identifier;  // from the adapter's and the device's addresses
  std::optional<std::string> name;
  bool connected = false;
  bool servicesResolved = false;
  std::vector<bluetooth::GattUuid> serviceUuids;  // what the device offers
  bool hasBattery = false;                        // BlueZ serves its Battery service
  std::optional<std::uint8_t> batteryPercentage;
  bool operator==(const DeviceInfo&) const = default;
};

// A device whose addresses and adapter are known; none otherwise.
[[nodiscard]] std::optional<DeviceInfo> device(const ObjectTree& tree, std::string_view path);
[[nodiscard]] std::vector<DeviceInfo> devices(const ObjectTree& tree);

struct GattObject {
  std::string path;
  bluetooth::GattUuid uuid;
  bool notifying = false;  // characteristics only
  bool operator==(const GattObject&) const = default;
};

// The GATT services BlueZ exports for a device, and a service's characteristics,
// in path order. Objects whose UUID does not read are left out.
[[nodiscard]] std::vector<GattObject> gattServices(const ObjectTree& tree,
                                                   std::string_view devicePath);
[[nodiscard]] std::vector<GattObject> gattCharacteristics(const ObjectTree& tree,
                                                          std::string_view servicePath);

}  // namespace clikora::platform::bluez
