/*
 * Looks a mouse up by identity in the manager's last published connected list, returning a copy or
 * nothing when absent, and supplies the shared "not reported" text.
 */
#include "ui/devices/hardware_control_support.hpp"

#include <QString>

#include "devices/mouse_device_manager.hpp"

namespace clikora::ui {

std::optional<MouseDevice> connectedDevice(const MouseDeviceManager& manager,
                                           const std::string& deviceID) {
  for (const MouseDevice& device : manager.connectedDevices.get())
    if (device.id == deviceID) return device;
  return std::nullopt;
}

QString notReportedText() {
  return QStringLiteral("Not reported");
}

}  // namespace clikora::ui
