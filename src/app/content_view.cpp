/*
 * This is the root view of the main window. When placed in a window, it hands that window to the
 * window store and subscribes to theme changes, so each change updates the window's preferred
 * appearance. When shown, it re-checks input access and records a screen view under the initial
 * screen name.
 */
#include "app/content_view.hpp"

#include <utility>

namespace clikora {

namespace {

std::optional<platform::Appearance> colorSchemeAppearance(AppTheme theme) {
  const auto scheme = colorScheme(theme);
  // A theme that yields no colour scheme forces no appearance.
  if (!scheme) return std::nullopt;
  return *scheme == ColorScheme::dark ? platform::Appearance::dark : platform::Appearance::light;
}

}  // namespace

ContentView::ContentView(std::shared_ptr<AppState> appState,
                         std::shared_ptr<SoftwareUpdateManager> softwareUpdateManager,
                         std::shared_ptr<MouseDeviceManager> mouseDeviceManager,
                         std::shared_ptr<MainWindowStore> mainWindowStore, Analytics& analytics)
    : appState_(std::move(appState)),
      softwareUpdateManager_(std::move(softwareUpdateManager)),
      mouseDeviceManager_(std::move(mouseDeviceManager)),
      mainWindowStore_(std::move(mainWindowStore)),
      analytics_(analytics) {}

void ContentView::viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) {
  if (!window) return;
  mainWindowStore_->setWindow(window);
  std::weak_ptr<platform::Window> weakWindow = window;
  // The window is held weakly, so the subscription does not keep it alive. Each placement assigns
  // a new subscription over the previous one.
  themeSubscription_ = appState_->appTheme.subscribe([weakWindow](const AppTheme& theme) {
    if (auto placed = weakWindow.lock())
      placed->setPreferredAppearance(colorSchemeAppearance(theme));
  });
}

void ContentView::viewDidAppear() {
  appState_->checkAccessibility(false);
  analytics_.screen(initialScreenName);
}

}  // namespace clikora
