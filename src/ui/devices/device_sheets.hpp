#pragma once

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class ContentView;

// Rescans the mice, preselects the first one that can be added and opens the
// "Add Mouse" sheet.
void openAddDeviceSheet(ContentView& root);

// Opens the "Rename Mouse" sheet for `device`, its field holding the mouse's
// display name.
void openRenameDeviceSheet(ContentView& root, const MouseDevice& device);

}  // namespace clikora::ui
