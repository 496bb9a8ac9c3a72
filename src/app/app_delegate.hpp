#pragma once

#include <memory>

#include "app/analytics.hpp"
#include "app/main_window_store.hpp"
#include "base/task_queue.hpp"
#include "platform/application.hpp"
#include "platform/user_defaults.hpp"

namespace clikora {

// The application delegate: brings the window back after an update relaunch,
// shows it when the application is opened again, passes hide and unhide on to
// the window holder's visibility listener, and sends pending analytics at the end.
class AppDelegate final : public platform::ApplicationDelegate {
 public:
  AppDelegate(platform::UserDefaults& defaults, MainQueue& mainQueue,
              std::shared_ptr<MainWindowStore> mainWindowStore, Analytics& analytics)
      : defaults_(defaults),
        mainQueue_(mainQueue),
        mainWindowStore_(std::move(mainWindowStore)),
        analytics_(analytics) {}

  void applicationDidFinishLaunching() override;
  bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
  void applicationDidHide() override;
  void applicationDidUnhide() override;
  void applicationWillTerminate() override;

 private:
  platform::UserDefaults& defaults_;
  MainQueue& mainQueue_;
  std::shared_ptr<MainWindowStore> mainWindowStore_;
  Analytics& analytics_;
};

}  // namespace clikora
