#include "ui/devices/device_sheets.hpp"

namespace clikora::ui {

void openAddDeviceSheet(ContentView& /*root*/) {}

void openRenameDeviceSheet(ContentView& /*root*/, const MouseDevice& /*device*/) {}

}  // namespace clikora::ui
