/*
 * Creates and owns the application's long-lived services and wires them to each other and to the
 * platform. The constructor builds them in a dependency order. The window holder comes first,
 * because the delegate and the update manager take it. Analytics and the save-failure listener are
 * set up before the central model. openScene() adds what the visible scene needs and can run
 * again: it builds the status-bar manager and root view only once, but sets the menu commands and
 * opens the window on every call.
 */
#include "app/tapwell_app.hpp"

#include <utility>

namespace clikora {

TapwellApp::TapwellApp(AppEnvironment environment) : environment_(std::move(environment)) {
  // Made first: the delegate, the update manager and openScene() all take this store.
  mainWindowStore_ = MainWindowStore::make(environment_.application, *environment_.mainQueue,
                                           *environment_.defaults);
  appDelegate_ = std::make_shared<AppDelegate>(*environment_.defaults, *environment_.mainQueue,
                                               mainWindowStore_, environment_.analytics);
  // The platform holds the delegate from here on; the destructor clears it again.
  environment_.application.setDelegate(appDelegate_);

  // Analytics first, so that nothing can send an event before the client is active.
  environment_.analytics.setup();
  // Listening before the model loads, whose first save may already fail.
  saveFailureNotice_ = SaveFailureNotice::make(environment_.defaults, environment_.mainQueue);
  appState_ = AppState::make(AppStateServices{*environment_.defaults, *environment_.mainQueue,
                                              environment_.clock, environment_.interceptor,
                                              environment_.analytics, environment_.accessibility,
                                              environment_.loginItem, environment_.application});
  softwareUpdateManager_ = std::make_shared<SoftwareUpdateManager>(
      environment_.updater, environment_.defaults, mainWindowStore_);
  // Discovery starts here, after the model and update manager exist.
  mouseDeviceManager_ = environment_.makeMouseDeviceManager();

  std::weak_ptr<MouseDeviceManager> weakDevices = mouseDeviceManager_;
  // The store reports whether the device page is visible; device-page updates run only while it
  // is. The weak pointer stops the store's handler from keeping the device manager alive.
  mainWindowStore_->setDeviceUpdatesVisibilityHandler([weakDevices](bool visible) {
    if (auto devices = weakDevices.lock()) devices->setDevicePageUpdatesEnabled(visible);
  });
}

TapwellApp::~TapwellApp() {
  // The platform may outlive the entry: leave it no delegate to call.
  environment_.application.setDelegate({});
}

void TapwellApp::openScene() {
  // Only the first call makes the status-bar manager and connects it to window closing; later
  // calls reuse it.
  if (!menuBarManager_) {
    menuBarManager_ = MenuBarManager::make(MenuBarManagerServices{
        appState_, mouseDeviceManager_, mainWindowStore_, *environment_.mainQueue,
        environment_.application, environment_.makeStatusItem});
    std::weak_ptr<MenuBarManager> weakMenuBar = menuBarManager_;
    // Closing the main window is passed on to the status-bar manager while it still exists.
    mainWindowStore_->setWindowClosedHandler([weakMenuBar] {
      if (auto menuBar = weakMenuBar.lock()) menuBar->mainWindowDidClose();
    });
  }

  std::weak_ptr<SoftwareUpdateManager> weakUpdates = softwareUpdateManager_;
  std::weak_ptr<MainWindowStore> weakStore = mainWindowStore_;
  // Rebuilt and set again on each call; weak captures keep the menu from owning the services.
  std::vector<platform::MenuCommand> commands;
  commands.push_back({platform::MenuPlacement::afterApplicationInfo, "Check for Updates...",
                      std::nullopt, [weakUpdates] {
                        if (auto updates = weakUpdates.lock()) updates->checkForUpdates();
                      }});
  commands.push_back({platform::MenuPlacement::afterSidebar, "Toggle Sidebar",
                      platform::KeyboardShortcut{'b'}, [weakStore] {
                        if (auto store = weakStore.lock()) store->toggleSidebar();
                      }});
  environment_.application.setMenuCommands(std::move(commands));

  // Made once. Without a factory rootView_ stays null and the scene opens without content.
  if (!rootView_ && environment_.makeRootView) {
    rootView_ = environment_.makeRootView(
        RootViewModels{appState_, softwareUpdateManager_, mouseDeviceManager_, mainWindowStore_,
                       environment_.defaults, environment_.mainQueue, environment_.bundle,
                       environment_.analytics, environment_.accessibility, saveFailureNotice_});
  }
  environment_.application.openWindowScene(platform::WindowScene{rootView_, true});
}

}  // namespace clikora
