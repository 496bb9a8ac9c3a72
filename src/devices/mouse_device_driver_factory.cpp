#include "devices/mouse_device_driver_factory.hpp"

#include <mutex>
#include <utility>

namespace clikora {
namespace {

struct Registration {
  std::string_view id;
  MouseDriverAttachment attachment;
  bool talksThroughHIDDevice;
};

// Entries follow registrationIDs index by index, so reordering that array needs the same change
// here; only razer-bluetooth is a logicalDevice that skips the HID device.
constexpr std::array<Registration, 4> kRegistrations = {{
    {MouseDeviceDriverFactory::registrationIDs[0], MouseDriverAttachment::protocolInterface, true},
    {MouseDeviceDriverFactory::registrationIDs[1], MouseDriverAttachment::protocolInterface, true},
    {MouseDeviceDriverFactory::registrationIDs[2], MouseDriverAttachment::logicalDevice, false},
    {MouseDeviceDriverFactory::registrationIDs[3], MouseDriverAttachment::protocolInterface, true},
}};

// Linear scan by exact id; null for an unknown id, which attachment and talksThroughHIDDevice turn
// into nullopt.
const Registration* registration(std::string_view driverID) {
  for (const auto& candidate : kRegistrations)
    if (candidate.id == driverID) return &candidate;
  return nullptr;
}

struct InstalledConstructors {
  std::mutex mutex;
  MouseDeviceDriverFactory::Constructors constructors =
      MouseDeviceDriverFactory::standInConstructors();
};

InstalledConstructors& installed() {
  static InstalledConstructors instance;
  return instance;
}

// Returns a copy, so constructors run without the lock held, and a setConstructors call during
// make affects only later calls.
MouseDeviceDriverFactory::Constructors currentConstructors() {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  return state.constructors;
}

}  // namespace

MouseDeviceDriverFactory::DriverPointer MouseDeviceDriverFactory::make(
    std::string_view driverID, const platform::hid::DeviceRef& device,
    const MouseDriverConfiguration& configuration) {
  if (!device) return nullptr;
  const auto constructors = currentConstructors();
  if (driverID == registrationIDs[0]) {
    return constructors.logitechHIDPP ? constructors.logitechHIDPP(device) : nullptr;
  }
  if (driverID == registrationIDs[1]) {
    if (!constructors.razerUSB) return nullptr;
    auto razer = configuration;
    // Only an absent transaction id gets the default; a catalog value is kept, and the caller's
    // configuration stays unchanged.
    razer.transactionID = configuration.transactionID.value_or(defaultRazerTransactionID);
    return constructors.razerUSB(device, razer);
  }
  if (driverID == registrationIDs[2]) {
    return constructors.razerBluetooth ? constructors.razerBluetooth(device) : nullptr;
  }
  if (driverID == registrationIDs[3]) {
    return constructors.steelSeries ? constructors.steelSeries(device, configuration) : nullptr;
  }
  return nullptr;
}

std::optional<MouseDriverAttachment> MouseDeviceDriverFactory::attachment(
    std::string_view driverID) {
  const auto* found = registration(driverID);
  return found ? std::optional(found->attachment) : std::nullopt;
}

std::optional<bool> MouseDeviceDriverFactory::talksThroughHIDDevice(std::string_view driverID) {
  const auto* found = registration(driverID);
  return found ? std::optional(found->talksThroughHIDDevice) : std::nullopt;
}

MouseDeviceDriverFactory::Constructors MouseDeviceDriverFactory::setConstructors(
    Constructors constructors) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  // The replaced set comes back to the caller, which can reinstall it later.
  return std::exchange(state.constructors, std::move(constructors));
}

MouseDeviceDriverFactory::Constructors MouseDeviceDriverFactory::standInConstructors() {
  // No constructor: every registration refuses every device.
  return {};
}

}  // namespace clikora
