/*
 * Opens the Add Mouse and Rename Mouse sheets. Each opener first writes into the root view's state
 * what its sheet reads. Then present() raises the matching showing flag and announces the change.
 * When the sheet finishes, it lowers the flag and announces again, and the sheet deletes itself on
 * close.
 */
#include "ui/devices/device_sheets.hpp"

#include <QObject>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/add_mouse_sheet.hpp"
#include "ui/devices/rename_mouse_sheet.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

// Opens `sheet` while `flag` of the window's state is up; however it closes, the
// flag comes down.
void present(ContentView& root, QDialog* sheet, bool RootViewState::*flag) {
  root.state().*flag = true;
  root.notifyStateChanged();
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // The connection's context is the sheet, so it ends with the sheet; `root` is captured by
  // reference and must outlive it.
  QObject::connect(sheet, &QDialog::finished, sheet, [&root, flag] {
    root.state().*flag = false;
    root.notifyStateChanged();
  });
  root.openSheet(sheet);
}

}  // namespace

void openAddDeviceSheet(ContentView& root) {
  MouseDeviceManager& devices = root.mouseDeviceManager();
  // The list is rescanned before it is read, so the preselection comes from the current mice;
  // nothing is preselected when no mouse can be added.
  devices.refresh();
  const auto available = devices.availableDevices();
  root.state().pendingDeviceID =
      available.empty() ? std::nullopt : std::optional<std::string>(available.front().id);
  present(root, new AddMouseSheet(root), &RootViewState::showingAddDeviceSheet);
}

void openRenameDeviceSheet(ContentView& root, const MouseDevice& device) {
  root.state().renamingDeviceID = device.id;
  root.state().deviceNameDraft = root.mouseDeviceManager().displayName(device);
  present(root, new RenameMouseSheet(root), &RootViewState::showingRenameDeviceSheet);
}

}  // namespace clikora::ui
