/*
 * Ties the root view's window events to the shared models: the window holder and theme on
 * placement, the permission check and analytics on appearance.
 */
#include "app/root_view_lifecycle.hpp"

#include <utility>

namespace clikora {

namespace {

// A theme with no colour scheme gives no appearance, which is passed on as none.
std::optional<platform::Appearance> colorSchemeAppearance(AppTheme theme) {
  const auto scheme = colorScheme(theme);
  if (!scheme) return std::nullopt;
  return *scheme == ColorScheme::dark ? platform::Appearance::dark : platform::Appearance::light;
}

}  // namespace

RootViewLifecycle::RootViewLifecycle(std::shared_ptr<AppState> appState,
                                     std::shared_ptr<MainWindowStore> mainWindowStore,
                                     Analytics& analytics)
    : appState_(std::move(appState)),
      mainWindowStore_(std::move(mainWindowStore)),
      analytics_(analytics) {}

void RootViewLifecycle::didMoveToWindow(const std::shared_ptr<platform::Window>& window) {
  // A null window leaves the holder and the current theme subscription as they were.
  if (!window) return;
  mainWindowStore_->setWindow(window);
  // Held weakly, so the subscription stored in this object does not keep a closed window alive.
  std::weak_ptr<platform::Window> weakWindow = window;
  // Kept in a member, so the subscription lasts as long as this object; a later placement assigns
  // over it.
  themeSubscription_ = appState_->appTheme.subscribe([weakWindow](const AppTheme& theme) {
    if (auto placed = weakWindow.lock())
      placed->setPreferredAppearance(colorSchemeAppearance(theme));
  });
}

void RootViewLifecycle::didAppear(const std::string& screenName) {
  appState_->checkAccessibility(false);
  trackScreenView(screenName);
}

void RootViewLifecycle::trackScreenView(const std::string& screenName) {
  analytics_.screen(screenName);
}

}  // namespace clikora
