/*
 * Handles the application's lifecycle calls: after an update relaunch it shows the main window
 * once, a reopen shows it, hide and unhide resync device-update visibility, and termination
 * flushes analytics.
 */
#include "app/app_delegate.hpp"

#include <chrono>

#include "settings/config.hpp"

namespace clikora {

void AppDelegate::applicationDidFinishLaunching() {
  if (!defaults_.boolValue(Config::restoreWindowAfterUpdateKey)) return;
  // Cleared before the delayed show, so only the next launch restores the window.
  defaults_.removeObject(Config::restoreWindowAfterUpdateKey);
  mainQueue_.asyncAfter(std::chrono::milliseconds(100),
                        [store = mainWindowStore_] { store->showWindow(); });
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
  mainWindowStore_->showWindow();
  return true;
}

void AppDelegate::applicationDidHide() {
  mainWindowStore_->syncDeviceUpdateVisibility();
}
void AppDelegate::applicationDidUnhide() {
  mainWindowStore_->syncDeviceUpdateVisibility();
}
void AppDelegate::applicationWillTerminate() {
  analytics_.flush();
}

}  // namespace clikora
