#include "devices/mouse_device_driver_factory.hpp"

#include <mutex>
#include <string>
#include <utility>

namespace clikora {
namespace {

// Serves a registration id until the real driver is installed: it is built for a
// HID device with a location, represents that device and nothing else, and takes
// every default answer.
class StandInDriver final : public MouseDeviceDriver {
 public:
  StandInDriver(std::string driverID, platform::hid::DeviceRef device, std::int64_t locationID)
      : driverID_(std::move(driverID)), device_(std::move(device)), locationID_(locationID) {}

  static MouseDeviceDriverFactory::DriverPointer make(std::string_view driverID,
                                                      const platform::hid::DeviceRef& device) {
    if (!device) return nullptr;
    const auto location = device->numberProperty(platform::hid::keys::locationID);
    if (!location) return nullptr;
    return std::make_shared<StandInDriver>(std::string(driverID), device, *location);
  }

  [[nodiscard]] std::string driverID() const override { return driverID_; }
  [[nodiscard]] std::int64_t locationID() const override { return locationID_; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device != nullptr && device == device_;
  }
  MouseDriverMetrics readMetrics(MouseDriverMetricFields /*fields*/) override { return {}; }

 private:
  const std::string driverID_;
  const platform::hid::DeviceRef device_;
  const std::int64_t locationID_;
};

struct Registration {
  std::string_view id;
  MouseDriverAttachment attachment;
};

constexpr std::array<Registration, 4> kRegistrations = {{
    {MouseDeviceDriverFactory::registrationIDs[0], MouseDriverAttachment::protocolInterface},
    {MouseDeviceDriverFactory::registrationIDs[1], MouseDriverAttachment::protocolInterface},
    {MouseDeviceDriverFactory::registrationIDs[2], MouseDriverAttachment::logicalDevice},
    {MouseDeviceDriverFactory::registrationIDs[3], MouseDriverAttachment::protocolInterface},
}};

struct InstalledConstructors {
  std::mutex mutex;
  MouseDeviceDriverFactory::Constructors constructors =
      MouseDeviceDriverFactory::standInConstructors();
};

InstalledConstructors& installed() {
  static InstalledConstructors instance;
  return instance;
}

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
    return constructors.razerUSB(device, configuration.pollingRateOptions,
                                 configuration.transactionID.value_or(defaultRazerTransactionID));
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
  for (const auto& registration : kRegistrations)
    if (registration.id == driverID) return registration.attachment;
  return std::nullopt;
}

MouseDeviceDriverFactory::Constructors MouseDeviceDriverFactory::setConstructors(
    Constructors constructors) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.constructors, std::move(constructors));
}

MouseDeviceDriverFactory::Constructors MouseDeviceDriverFactory::standInConstructors() {
  Constructors constructors;
  constructors.logitechHIDPP = [](const platform::hid::DeviceRef& device) {
    return StandInDriver::make(registrationIDs[0], device);
  };
  constructors.razerUSB = [](const platform::hid::DeviceRef& device,
                             const std::vector<std::int64_t>& /*pollingRateOptions*/,
                             std::uint8_t /*transactionID*/) {
    return StandInDriver::make(registrationIDs[1], device);
  };
  constructors.razerBluetooth = [](const platform::hid::DeviceRef& device) {
    return StandInDriver::make(registrationIDs[2], device);
  };
  constructors.steelSeries = [](const platform::hid::DeviceRef& device,
                                const MouseDriverConfiguration& /*configuration*/) {
    return StandInDriver::make(registrationIDs[3], device);
  };
  return constructors;
}

}  // namespace clikora
