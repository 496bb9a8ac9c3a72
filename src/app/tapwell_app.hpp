#pragma once

#include <functional>
#include <memory>

#include "app/analytics.hpp"
#include "app/app_delegate.hpp"
#include "app/app_state.hpp"
#include "app/input_interceptor.hpp"
#include "app/main_window_store.hpp"
#include "app/menu_bar_manager.hpp"
#include "app/root_view_factory.hpp"
#include "app/save_failure_notice.hpp"
#include "base/clock.hpp"
#include "base/task_queue.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/accessibility.hpp"
#include "platform/application.hpp"
#include "platform/bundle.hpp"
#include "platform/login_item.hpp"
#include "platform/updater.hpp"
#include "platform/user_defaults.hpp"
#include "services/software_update_manager.hpp"

namespace clikora {

// Everything the application entry takes from the platform; each must outlive it.
struct AppEnvironment {
  std::shared_ptr<platform::UserDefaults> defaults;
  std::shared_ptr<MainQueue> mainQueue;
  const Clock& clock;
  platform::Application& application;
  platform::Accessibility& accessibility;
  platform::LoginItem& loginItem;
  std::shared_ptr<platform::Updater> updater;
  InputInterceptor& interceptor;
  Analytics& analytics;
  // Makes the device manager, which starts device discovery at once.
  std::function<std::shared_ptr<MouseDeviceManager>()> makeMouseDeviceManager;
  // Makes the status item each time the icon is to be shown; none: no item.
  StatusItemFactory makeStatusItem;
  // The application bundle the window reads its version from; may be none.
  std::shared_ptr<const platform::Bundle> bundle;
  // Makes the main window's root view; none opens the window without content.
  RootViewFactory makeRootView;
};

// The application entry. Making it starts the long-lived services in a fixed
// order (delegate, analytics, the listener to failed saves, central model,
// updates, devices, the window holder's visibility listener); openScene() then installs the menu
// commands, makes the status-bar manager and opens the main window with its root view. It owns the
// services for the life of the process.
class TapwellApp final {
 public:
  explicit TapwellApp(AppEnvironment environment);
  ~TapwellApp();
  TapwellApp(const TapwellApp&) = delete;
  TapwellApp& operator=(const TapwellApp&) = delete;

  // The scene: menu commands and the one window group.
  void openScene();

  [[nodiscard]] const std::shared_ptr<AppState>& appState() const { return appState_; }
  [[nodiscard]] const std::shared_ptr<SoftwareUpdateManager>& softwareUpdateManager() const {
    return softwareUpdateManager_;
  }
  [[nodiscard]] const std::shared_ptr<MouseDeviceManager>& mouseDeviceManager() const {
    return mouseDeviceManager_;
  }
  [[nodiscard]] const std::shared_ptr<MenuBarManager>& menuBarManager() const {
    return menuBarManager_;
  }
  [[nodiscard]] const std::shared_ptr<MainWindowStore>& mainWindowStore() const {
    return mainWindowStore_;
  }
  [[nodiscard]] const std::shared_ptr<AppDelegate>& appDelegate() const { return appDelegate_; }
  [[nodiscard]] const std::shared_ptr<SaveFailureNotice>& saveFailureNotice() const {
    return saveFailureNotice_;
  }
  [[nodiscard]] const std::shared_ptr<platform::RootView>& rootView() const { return rootView_; }

 private:
  AppEnvironment environment_;
  std::shared_ptr<MainWindowStore> mainWindowStore_;
  std::shared_ptr<AppDelegate> appDelegate_;
  std::shared_ptr<SaveFailureNotice> saveFailureNotice_;
  std::shared_ptr<AppState> appState_;
  std::shared_ptr<SoftwareUpdateManager> softwareUpdateManager_;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager_;
  std::shared_ptr<MenuBarManager> menuBarManager_;
  std::shared_ptr<platform::RootView> rootView_;
};

}  // namespace clikora
