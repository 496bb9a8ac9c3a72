#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "app/main_window_store.hpp"
#include "base/signal.hpp"
#include "base/task_queue.hpp"
#include "devices/mouse_device_manager.hpp"
#include "platform/application.hpp"
#include "platform/status_item.hpp"

namespace clikora {

// Makes the status item; each call adds one to the status area. May give none.
using StatusItemFactory = std::function<std::unique_ptr<platform::StatusItem>()>;

// What the status-bar manager works with; the references must outlive it.
struct MenuBarManagerServices {
  std::shared_ptr<AppState> appState;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager;
  std::shared_ptr<MainWindowStore> mainWindowStore;
  MainQueue& mainQueue;
  platform::Application& application;
  StatusItemFactory makeStatusItem;
};

// The owner of the program's status item. It shows the item while the active
// profile's `showMenuBarIcon` is on, draws its icon with the on/off badge, puts
// the live facts of the mice placed in the status bar beside it, and keeps its
// menu up to date: device rows, the profile switcher, one switch per input
// feature, "Open Settings..." and "Quit". Every change of the models rebuilds the
// menu's model, open or not; the item applies it in place (an exported menu keeps
// its item ids), so no change waits for a close notice that some tray hosts never
// send. It tells the device manager which mice it shows live: those beside the
// icon while the icon is shown, those in the menu only while the menu is open. A
// menu counts as open from its open notice until its close notice, or until
// `openMenuQuietTime` has passed without another open notice, for hosts that never
// say the menu closed.
//
// Every model change is handled on a later turn of the main queue, never inside
// the setter that announced it, so the handlers read the stored values. Queued
// work and menu actions hold the manager weakly. Main thread only.
class MenuBarManager final : public platform::StatusItemListener,
                             public std::enable_shared_from_this<MenuBarManager> {
 public:
  // The tag of every device row, and of the separator after the rows.
  static constexpr int deviceMenuItemTag = 7301;
  static constexpr int deviceMenuSeparatorTag = 7302;
  // A profile name longer than this many characters is cut to fit the menu.
  static constexpr std::size_t profileTitleLimit = 30;
  // How long a menu counts as open after its last open notice without a close.
  static constexpr std::chrono::seconds openMenuQuietTime{10};

  // Shows the item at once when the setting is on, hands the device manager its
  // live set and subscribes to the models.
  static std::shared_ptr<MenuBarManager> make(MenuBarManagerServices services);
  ~MenuBarManager() override;
  MenuBarManager(const MenuBarManager&) = delete;
  MenuBarManager& operator=(const MenuBarManager&) = delete;

  [[nodiscard]] const std::shared_ptr<AppState>& appState() const { return appState_; }
  [[nodiscard]] const std::shared_ptr<MouseDeviceManager>& mouseDeviceManager() const {
    return mouseDeviceManager_;
  }
  // The item; null while the icon is hidden.
  [[nodiscard]] platform::StatusItem* statusItem() const { return statusItem_.get(); }
  [[nodiscard]] bool isMenuOpen() const { return isMenuOpen_; }

  // The text beside the icon: the status-bar mice's visible facts, for example
  // "Pro · 57% · 1600 DPI · 1000 Hz  Lite · Offline"; empty when there are none.
  [[nodiscard]] std::string directDeviceTitles() const;
  // A profile's name as the menu lists it: trimmed, "Default" when blank, and cut
  // to 27 characters and "..." when longer than 30.
  [[nodiscard]] static std::string profileMenuTitle(std::string_view name);

  // The main window has closed: when no tray shows the item (none runs, or the
  // icon is hidden), the program would go on unseen, so the user is told once how
  // to bring the window back.
  void mainWindowDidClose();

  // platform::StatusItemListener
  void statusMenuWillOpen() override;
  void statusMenuDidClose() override;
  void statusItemActivated() override;

 private:
  explicit MenuBarManager(MenuBarManagerServices services);
  void subscribe();
  // A handler that does `work` on a later main-queue turn while the manager lives.
  std::function<void()> onLaterTurn(std::function<void(MenuBarManager&)> work);

  // The item and its icon.
  void setupMenuBar();
  void removeMenuBar();
  void refreshMenuBar();
  void refreshIcon();
  void updateStatusItemImage(bool isActive);
  void syncDeviceUpdates();

  // The menu.
  [[nodiscard]] std::vector<MouseDevice> menuDevices() const;
  void updateMenu();
  void syncToggleStates();
  [[nodiscard]] platform::StatusMenuEntry createDeviceInfoMenuItem(const MouseDevice& device) const;
  [[nodiscard]] platform::StatusMenuEntry createToggleMenuItem(std::string_view title,
                                                               Published<bool> AppState::*feature);
  [[nodiscard]] platform::StatusMenuEntry createProfileMenuItem();
  [[nodiscard]] std::optional<platform::StatusMenuImage> profileIconImage(
      const std::string& name) const;
  // A menu action that runs `work` while the manager lives.
  [[nodiscard]] platform::StatusMenuEntry::Action action(
      std::function<void(MenuBarManager&, bool)> work);

  // Actions.
  void toggleFeature(Published<bool> AppState::*feature, bool enabled);
  void selectProfileAction(const std::string& representedID);
  void openSettingsAction();

  std::shared_ptr<AppState> appState_;
  std::shared_ptr<MouseDeviceManager> mouseDeviceManager_;
  std::shared_ptr<MainWindowStore> mainWindowStore_;
  MainQueue& mainQueue_;
  platform::Application& application_;
  StatusItemFactory makeStatusItem_;

  std::unique_ptr<platform::StatusItem> statusItem_;
  bool isMenuOpen_ = false;
  // Renewed by every open and close notice; a quiet-time check of an older one lapses.
  std::uint64_t menuOpenGeneration_ = 0;
  bool toggleSyncQueued_ = false;
  bool toldHowToReturn_ = false;
  std::vector<Subscription> cancellables_;
};

}  // namespace clikora
