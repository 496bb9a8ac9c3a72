#pragma once

#include <memory>

#include "app/analytics.hpp"
#include "app/app_state.hpp"
#include "app/main_window_store.hpp"
#include "base/signal.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/window.hpp"
#include "services/software_update_manager.hpp"

namespace clikora {

// The main window's root view. Each time it is placed in a window it hands the
// window to the window holder and gives it the theme's colour scheme (following
// later theme changes); each time it comes on screen it re-reads the permission
// without prompting and records a screen view. Its pages arrive with the window
// module.
class ContentView final : public platform::RootView {
 public:
  static constexpr const char* initialScreenName = "Features";

  ContentView(std::shared_ptr<AppState> appState,
              std::shared_ptr<SoftwareUpdateManager> softwareUpdateManager,
              std::shared_ptr<MouseDeviceManager> mouseDeviceManager,
              std::shared_ptr<MainWindowStore> mainWindowStore, Analytics& analytics);

  void viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) override;
  void viewDidAppear() override;

  [[nodiscard]] const std::shared_ptr<AppState>& appState() const { return appState_; }
  [[nodiscard]] const std::shared_ptr<SoftwareUpdateManager>& softwareUpdateManager() const {
    return softwareUpdateManager_;
  }
  [[nodiscard]] const std::shared_ptr<MouseDeviceManager>& mouseDeviceManager() const {
    return mouseDeviceManager_;
  }

 private:
  std::shared_ptr<AppState> appState_;
  std::shared_ptr<SoftwareUpdateManager> softwareUpdateManager_;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager_;
  std::shared_ptr<MainWindowStore> mainWindowStore_;
  Analytics& analytics_;
  Subscription themeSubscription_;
};

}  // namespace clikora
