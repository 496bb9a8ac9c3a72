#pragma once

#include <optional>
#include <string>

#include "devices/mouse_device.hpp"

class QString;

namespace clikora {
class MouseDeviceManager;
}

namespace clikora::ui {

// The mouse with the identity among the manager's connected mice, as last published.
[[nodiscard]] std::optional<MouseDevice> connectedDevice(const MouseDeviceManager& manager,
                                                         const std::string& deviceID);

// "Not reported": what a row shows for a fact the mouse does not report.
[[nodiscard]] QString notReportedText();

}  // namespace clikora::ui
