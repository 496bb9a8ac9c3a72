#pragma once

#include <functional>
#include <memory>

#include "app/analytics.hpp"
#include "app/app_state.hpp"
#include "app/main_window_store.hpp"
#include "app/save_failure_notice.hpp"
#include "base/task_queue.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/accessibility.hpp"
#include "platform/bundle.hpp"
#include "platform/user_defaults.hpp"
#include "platform/window.hpp"
#include "services/software_update_manager.hpp"

namespace clikora {

// What the main window's root view is made from: the shared models and the
// services its pages reach. The references outlive the view.
struct RootViewModels {
  std::shared_ptr<AppState> appState;
  std::shared_ptr<SoftwareUpdateManager> softwareUpdateManager;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager;
  std::shared_ptr<MainWindowStore> mainWindowStore;
  std::shared_ptr<platform::UserDefaults> defaults;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<const platform::Bundle> bundle;  // none: the version is unknown
  Analytics& analytics;
  platform::Accessibility& accessibility;
  // Tells of settings that could not be saved; none: such failures go untold.
  std::shared_ptr<SaveFailureNotice> saveFailureNotice;
};

// Makes the root view of the main window; the application entry calls it once,
// when it opens the window scene.
using RootViewFactory =
    std::function<std::shared_ptr<platform::RootView>(const RootViewModels& models)>;

}  // namespace clikora
