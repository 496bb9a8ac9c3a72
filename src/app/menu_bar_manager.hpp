#pragma once

#include <memory>
#include <utility>

#include "app/app_state.hpp"
#include "devices/mouse_device_manager.hpp"

namespace clikora {

// The status-bar manager: holds the central model and the device model for its
// whole life. The status item and its menu arrive with the menu-bar module, which
// takes this one's place.
class MenuBarManager final {
 public:
  MenuBarManager(std::shared_ptr<AppState> appState,
                 std::shared_ptr<MouseDeviceManager> mouseDeviceManager)
      : appState_(std::move(appState)), mouseDeviceManager_(std::move(mouseDeviceManager)) {}

  [[nodiscard]] const std::shared_ptr<AppState>& appState() const { return appState_; }
  [[nodiscard]] const std::shared_ptr<MouseDeviceManager>& mouseDeviceManager() const {
    return mouseDeviceManager_;
  }

 private:
  std::shared_ptr<AppState> appState_;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager_;
};

}  // namespace clikora
