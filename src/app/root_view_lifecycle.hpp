#pragma once

#include <memory>
#include <string>

#include "app/analytics.hpp"
#include "app/app_state.hpp"
#include "app/main_window_store.hpp"
#include "base/signal.hpp"
#include "platform/window.hpp"

namespace clikora {

// What the main window's root view does, whatever draws it: each time it is
// placed in a window it hands the window to the window holder and gives it the
// theme's colour scheme (following later theme changes); each time it comes on
// screen it re-reads the permission without prompting and records a screen view.
class RootViewLifecycle {
 public:
  RootViewLifecycle(std::shared_ptr<AppState> appState,
                    std::shared_ptr<MainWindowStore> mainWindowStore, Analytics& analytics);

  void didMoveToWindow(const std::shared_ptr<platform::Window>& window);
  void didAppear(const std::string& screenName);
  // Records a screen view, as when the shown section changes.
  void trackScreenView(const std::string& screenName);

 private:
  std::shared_ptr<AppState> appState_;
  std::shared_ptr<MainWindowStore> mainWindowStore_;
  Analytics& analytics_;
  Subscription themeSubscription_;
};

}  // namespace clikora
