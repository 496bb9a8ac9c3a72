#include "devices/mouse_device_driver.hpp"

namespace clikora {

std::string MouseDeviceDriver::sessionKey() const {
  return driverID() + "|" + std::to_string(locationID());
}

std::int64_t MouseDeviceDriver::bindingScore(const MouseDeviceTarget& target) const {
  return represents(target.device) ? 100 : 0;
}

std::shared_ptr<MouseDeviceDriver> MouseDeviceDriver::makeSession(const MouseDeviceTarget& target) {
  if (bindingScore(target) <= 0) return nullptr;
  // A driver not owned by a shared pointer cannot hand itself out.
  return weak_from_this().lock();
}

bool MouseDeviceDriver::setDPI(std::int64_t /*dpi*/, const std::vector<std::int64_t>& /*options*/) {
  return false;
}

bool MouseDeviceDriver::setPollingRate(std::int64_t /*hz*/) {
  return false;
}

bool MouseDeviceDriver::setLighting(const MouseLightingZone& /*zone*/) {
  return false;
}

}  // namespace clikora
