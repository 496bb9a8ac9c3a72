/*
 * Keeps a copy of BlueZ's objects as nested maps (path, then interface, then property name) and
 * reads typed values, radio state, devices and the GATT tree out of it. add, remove and change
 * edit the copy the way the object manager's signals describe it. The typed getters yield nothing
 * when a property is absent or holds another alternative of the variant. device joins a Device1
 * object with its adapter's address to build the identifier. devices, gattServices and
 * gattCharacteristics walk paths(), so their results come in path order.
 */
#include "platform/linux/bluez_objects.hpp"

#include <algorithm>

#include "platform/bluetooth_peripheral_identifier.hpp"

namespace clikora::platform::bluez {

// operator[] creates an unknown object or interface, and each property given overwrites its known
// value while unlisted ones stay; adding {"Powered": true} to an adapter that already has
// "Address" keeps both.
void ObjectTree::add(const std::string& path, const Interfaces& interfaces) {
  auto& object = objects_[path];
  for (const auto& [interface, properties] : interfaces) {
    auto& known = object[interface];
    for (const auto& [name, value] : properties) known[name] = value;
  }
}

// An unknown path is ignored, and erasing an interface the object lacks does nothing; once the
// last interface goes the object is dropped, so find() and paths() no longer see it.
void ObjectTree::remove(const std::string& path, const std::vector<std::string>& interfaces) {
  auto found = objects_.find(path);
  if (found == objects_.end()) return;
  for (const auto& interface : interfaces) found->second.erase(interface);
  if (found->second.empty()) objects_.erase(found);
}

// A change for an object or interface not yet added is dropped rather than creating it.
// Invalidated names are applied after changed ones, so a name in both ends up erased.
void ObjectTree::change(const std::string& path, std::string_view interface,
                        const Properties& changed, const std::vector<std::string>& invalidated) {
  auto object = objects_.find(path);
  if (object == objects_.end()) return;
  auto properties = object->second.find(interface);
  if (properties == object->second.end()) return;
  for (const auto& [name, value] : changed) properties->second[name] = value;
  for (const auto& name : invalidated) properties->second.erase(name);
}

// The pointer goes into the tree's own map and stays valid until that interface or object is
// removed; null when either is unknown.
const Properties* ObjectTree::find(std::string_view path, std::string_view interface) const {
  auto object = objects_.find(path);
  if (object == objects_.end()) return nullptr;
  auto properties = object->second.find(interface);
  return properties == object->second.end() ? nullptr : &properties->second;
}

// Scans every object; the order is the map's lexicographic order of paths.
std::vector<std::string> ObjectTree::paths(std::string_view interface) const {
  std::vector<std::string> result;
  for (const auto& [path, interfaces] : objects_)
    if (interfaces.find(interface) != interfaces.end()) result.push_back(path);
  return result;
}

namespace {
// Null both when the name is absent and when it holds another type, e.g. a "Percentage" stored as
// text gives null for std::int64_t.
template <typename T>
const T* get(const Properties& properties, std::string_view name) {
  auto found = properties.find(name);
  return found == properties.end() ? nullptr : std::get_if<T>(&found->second);
}
}  // namespace

std::optional<bool> boolValue(const Properties& properties, std::string_view name) {
  if (const auto* value = get<bool>(properties, name)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> integerValue(const Properties& properties, std::string_view name) {
  if (const auto* value = get<std::int64_t>(properties, name)) return *value;
  return std::nullopt;
}

std::optional<std::string> textValue(const Properties& properties, std::string_view name) {
  if (const auto* value = get<std::string>(properties, name)) return *value;
  return std::nullopt;
}

// Absent and empty lists both come back empty, so callers cannot tell them apart.
std::vector<std::string> textListValue(const Properties& properties, std::string_view name) {
  if (const auto* value = get<std::vector<std::string>>(properties, name)) return *value;
  return {};
}

std::optional<std::vector<std::uint8_t>> bytesValue(const Properties& properties,
                                                    std::string_view name) {
  if (const auto* value = get<std::vector<std::uint8_t>>(properties, name)) return *value;
  return std::nullopt;
}

// The first adapter is the one with the smallest path; find cannot be null here because paths()
// lists only objects with the interface. A missing or non-boolean "Powered" counts as off.
bluetooth::ManagerState managerState(const ObjectTree& tree) {
  const auto adapters = tree.paths(adapterInterface);
  if (adapters.empty()) return bluetooth::ManagerState::unsupported;
  const auto* adapter = tree.find(adapters.front(), adapterInterface);
  return boolValue(*adapter, "Powered").value_or(false) ? bluetooth::ManagerState::poweredOn
                                                        : bluetooth::ManagerState::poweredOff;
}

// Any other name gives unknown.
bluetooth::ManagerState managerStateForError(std::string_view errorName) {
  if (errorName == "org.freedesktop.DBus.Error.AccessDenied" ||
      errorName == "org.bluez.Error.NotAuthorized")
    return bluetooth::ManagerState::unauthorized;
  if (errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      errorName == "org.freedesktop.DBus.Error.NameHasNoOwner")
    return bluetooth::ManagerState::unsupported;
  return bluetooth::ManagerState::unknown;
}

// The same refusal names map to notPermitted here but to unauthorized in managerStateForError; any
// unlisted name is failed.
bluetooth::Status statusForError(std::string_view errorName) {
  using bluetooth::Status;
  if (errorName == "org.bluez.Error.NotPermitted" || errorName == "org.bluez.Error.NotAuthorized" ||
      errorName == "org.freedesktop.DBus.Error.AccessDenied")
    return Status::notPermitted;
  if (errorName == "org.bluez.Error.NotConnected") return Status::notConnected;
  if (errorName == "org.bluez.Error.NotSupported" ||
      errorName == "org.freedesktop.DBus.Error.UnknownMethod" ||
      errorName == "org.freedesktop.DBus.Error.UnknownObject")
    return Status::unsupported;
  if (errorName == "org.freedesktop.DBus.Error.NoReply" ||
      errorName == "org.freedesktop.DBus.Error.Timeout")
    return Status::timeout;
  return Status::failed;
}

// A device needs text "Adapter" and "Address", an adapter object with its own "Address", and an
// identifier that parses as a Uuid; if any of these is lacking the result is none, so devices()
// skips that object.
std::optional<DeviceInfo> device(const ObjectTree& tree, std::string_view path) {
  const auto* properties = tree.find(path, deviceInterface);
  if (!properties) return std::nullopt;
  const auto adapterPath = textValue(*properties, "Adapter");
  const auto address = textValue(*properties, "Address");
  if (!adapterPath || !address) return std::nullopt;
  const auto* adapter = tree.find(*adapterPath, adapterInterface);
  const auto adapterAddress = adapter ? textValue(*adapter, "Address") : std::nullopt;
  if (!adapterAddress) return std::nullopt;
  const auto identifier = bluetoothPeripheralIdentifier(*adapterAddress, *address);
  const auto uuid = identifier ? Uuid::parse(*identifier) : std::nullopt;
  if (!uuid) return std::nullopt;

  DeviceInfo info;
  info.path = std::string(path);
  info.identifier = *uuid;
  info.name = textValue(*properties, "Name");
  info.connected = boolValue(*properties, "Connected").value_or(false);
  info.servicesResolved = boolValue(*properties, "ServicesResolved").value_or(false);
  // UUIDs that do not parse are skipped, the others keep their order.
  for (const auto& text : textListValue(*properties, "UUIDs"))
    if (const auto serviceUuid = bluetooth::GattUuid::parse(text))
      info.serviceUuids.push_back(*serviceUuid);
  // hasBattery follows Battery1's presence alone; the percentage is kept only within 0 to 100, so
  // 101 or -1 leaves it empty.
  if (const auto* battery = tree.find(path, batteryInterface)) {
    info.hasBattery = true;
    const auto percentage = integerValue(*battery, "Percentage");
    if (percentage && *percentage >= 0 && *percentage <= 100)
      info.batteryPercentage = static_cast<std::uint8_t>(*percentage);
  }
  return info;
}

std::vector<DeviceInfo> devices(const ObjectTree& tree) {
  std::vector<DeviceInfo> result;
  for (const auto& path : tree.paths(deviceInterface))
    if (auto info = device(tree, path)) result.push_back(std::move(*info));
  return result;
}

namespace {
// The parent is matched by exact text of parentProperty; an object without it compares unequal and
// is skipped. Objects whose UUID text does not parse are left out. notifying is false unless the
// object carries a boolean "Notifying".
std::vector<GattObject> children(const ObjectTree& tree, std::string_view interface,
                                 std::string_view parentProperty, std::string_view parentPath) {
  std::vector<GattObject> result;
  for (const auto& path : tree.paths(interface)) {
    const auto* properties = tree.find(path, interface);
    if (textValue(*properties, parentProperty) != parentPath) continue;
    const auto uuid = bluetooth::GattUuid::parse(textValue(*properties, "UUID").value_or(""));
    if (!uuid) continue;
    result.push_back({path, *uuid, boolValue(*properties, "Notifying").value_or(false)});
  }
  return result;
}
}  // namespace

std::vector<GattObject> gattServices(const ObjectTree& tree, std::string_view devicePath) {
  return children(tree, gattServiceInterface, "Device", devicePath);
}

std::vector<GattObject> gattCharacteristics(const ObjectTree& tree, std::string_view servicePath) {
  return children(tree, gattCharacteristicInterface, "Service", servicePath);
}

}  // namespace clikora::platform::bluez
