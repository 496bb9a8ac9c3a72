/*
 * Runs the status item's lifetime and live state. make() builds the manager, shows the item if the
 * setting is on, hands the device manager its live set, then subscribes. Each model change goes
 * through onLaterTurn, which queues the work on the main queue and drops it once the manager is
 * gone. setupMenuBar and removeMenuBar create and drop the item, and refreshMenuBar redraws its
 * icon, title and menu. syncDeviceUpdates rebuilds the live set from the icon setting and
 * isMenuOpen_, which the open and close notices set, with a generation counter so that a delayed
 * quiet-time check only closes the open it was scheduled for.
 */
#include "app/menu_bar_manager.hpp"

#include <utility>

#include "settings/config.hpp"

namespace clikora {
namespace {

// The facts of one status-bar mouse, or nothing when none of them is visible.
std::string deviceTitle(const MouseDeviceManager& devices, const MouseDevice& device) {
  // Asks the device manager, per device, whether the user chose to show a field.
  const auto visible = [&](MenuBarDeviceInfoField field) {
    return devices.isMenuBarInfoFieldVisible(field, device.id);
  };
  // A missing reading becomes a dash with its unit, so the field keeps its place: a DPI of 1600
  // gives "1600 DPI", and no battery reading gives "–%".
  const auto valueOrDash = [](const std::optional<std::int64_t>& value, std::string_view unit) {
    return (value ? std::to_string(*value) : std::string("\u2013")) + std::string(unit);
  };
  std::vector<std::string> parts;
  if (visible(MenuBarDeviceInfoField::name)) parts.push_back(devices.displayName(device));
  // An offline mouse shows only its name (if visible) and "Offline", never stale readings.
  if (device.isConnected == false) {
    parts.emplace_back("Offline");
  } else {
    if (visible(MenuBarDeviceInfoField::battery))
      parts.push_back(valueOrDash(reportedBatteryPercent(device.batteryPercent), "%"));
    if (visible(MenuBarDeviceInfoField::dpi)) parts.push_back(valueOrDash(device.dpi, " DPI"));
    if (visible(MenuBarDeviceInfoField::pollingRate))
      parts.push_back(valueOrDash(device.pollingRateHz, " Hz"));
  }
  // Parts are joined with " · ", for example "Pro · 57% · 1600 DPI". With no visible part the
  // result is empty.
  std::string title;
  for (const std::string& part : parts) {
    if (!title.empty()) title += " \u00B7 ";
    title += part;
  }
  return title;
}

// Subscribes `later` to every value of the property, ignoring the value itself.
template <typename T>
Subscription follow(Published<T>& property, std::function<void()> later) {
  // The value is dropped because the handler runs on a later turn and reads the stored value
  // itself.
  return property.subscribe([later = std::move(later)](const T& /*value*/) { later(); });
}

}  // namespace

std::shared_ptr<MenuBarManager> MenuBarManager::make(MenuBarManagerServices services) {
  // The private constructor rules out make_shared. The manager must be owned by a shared_ptr
  // before setupMenuBar runs, since that calls weak_from_this for the listener.
  std::shared_ptr<MenuBarManager> manager(new MenuBarManager(std::move(services)));
  if (*manager->appState_->showMenuBarIcon) manager->setupMenuBar();
  // This runs even when the icon is off, so the device manager gets the empty set from the start.
  manager->syncDeviceUpdates();
  manager->subscribe();
  return manager;
}

MenuBarManager::MenuBarManager(MenuBarManagerServices services)
    : appState_(std::move(services.appState)),
      mouseDeviceManager_(std::move(services.mouseDeviceManager)),
      mainWindowStore_(std::move(services.mainWindowStore)),
      mainQueue_(services.mainQueue),
      application_(services.application),
      makeStatusItem_(std::move(services.makeStatusItem)) {}

MenuBarManager::~MenuBarManager() = default;

// The queue is captured by reference and must outlive the manager. The weak pointer is locked only
// when the queued work runs, so work queued before destruction does nothing afterwards.
std::function<void()> MenuBarManager::onLaterTurn(std::function<void(MenuBarManager&)> work) {
  std::weak_ptr<MenuBarManager> weakSelf = weak_from_this();
  return [&queue = mainQueue_, weakSelf, work = std::move(work)] {
    queue.async([weakSelf, work] {
      if (auto self = weakSelf.lock()) work(*self);
    });
  };
}

void MenuBarManager::subscribe() {
  // A published value reaches its subscribers before it is stored, and a new
  // subscriber hears the current value at once: each handler works on a later
  // turn, so it reads the stored values, and each runs once after construction.
  const auto refreshMenu = onLaterTurn([](MenuBarManager& self) { self.refreshMenuBar(); });
  const auto refreshIcon = onLaterTurn([](MenuBarManager& self) { self.refreshIcon(); });
  AppState& state = *appState_;
  // Shows or drops the item, then rebuilds the live set, since hiding the icon must stop every
  // live read-out.
  cancellables_.push_back(follow(state.showMenuBarIcon, onLaterTurn([](MenuBarManager& self) {
                                   if (*self.appState_->showMenuBarIcon) {
                                     self.setupMenuBar();
                                   } else {
                                     self.removeMenuBar();
                                   }
                                   self.syncDeviceUpdates();
                                 })));
  cancellables_.push_back(follow(state.isActivated, refreshMenu));
  cancellables_.push_back(follow(state.targetedButtons, refreshMenu));
  cancellables_.push_back(follow(state.mouseProfiles, refreshMenu));
  cancellables_.push_back(follow(state.activeMouseProfileID, refreshMenu));
  cancellables_.push_back(follow(state.fixDoubleClicksEnabled, refreshIcon));
  cancellables_.push_back(follow(state.cmdScrollZoomEnabled, refreshIcon));
  cancellables_.push_back(follow(state.smoothScrollEnabled, refreshIcon));
  cancellables_.push_back(follow(state.shiftHorizontalScrollEnabled, refreshIcon));
  cancellables_.push_back(follow(state.accessibilityGranted, refreshMenu));

  // The device manager announces a change before storing it.
  cancellables_.push_back(
      mouseDeviceManager_->objectWillChange.connect(onLaterTurn([](MenuBarManager& self) {
        // Device changes can move mice between the title, the menu and neither, so the live set is
        // rebuilt as well.
        self.refreshMenuBar();
        self.syncDeviceUpdates();
      })));

  // The switch rows follow every change of the model, also while the menu is
  // open; a burst of changes is handled once.
  const auto syncToggles = onLaterTurn([](MenuBarManager& self) {
    // The flag is cleared before syncing, so a change made during the sync queues another pass.
    self.toggleSyncQueued_ = false;
    self.syncToggleStates();
  });
  cancellables_.push_back(state.objectWillChange.connect([this, syncToggles] {
    // The first announcement of a burst queues the sync, and later ones return here until it runs.
    // Three setters in one turn give one syncToggleStates.
    if (std::exchange(toggleSyncQueued_, true)) return;
    syncToggles();
  }));
}

void MenuBarManager::setupMenuBar() {
  // Calling this again does nothing while an item exists. Without a factory no item is ever made.
  if (statusItem_ || !makeStatusItem_) return;
  statusItem_ = makeStatusItem_();
  // The factory may give no item. The manager then stays iconless, and every refresh returns
  // early.
  if (!statusItem_) return;
  statusItem_->setListener(weak_from_this());
  refreshMenuBar();
}

void MenuBarManager::removeMenuBar() {
  // A dropped item sends no close notice, so the menu is marked closed here.
  isMenuOpen_ = false;
  statusItem_.reset();
}

void MenuBarManager::refreshMenuBar() {
  refreshIcon();
  // The item applies the new menu in place, also while it is open.
  updateMenu();
}

void MenuBarManager::refreshIcon() {
  // The icon shows as active only when the features are on and accessibility is granted.
  updateStatusItemImage(*appState_->isActivated && *appState_->accessibilityGranted);
}

void MenuBarManager::updateStatusItemImage(bool isActive) {
  if (!statusItem_) return;
  statusItem_->setIcon(platform::StatusIcon{isActive});
  statusItem_->setTitle(directDeviceTitles());
  statusItem_->setToolTip(std::string(Config::appName));
}

std::string MenuBarManager::directDeviceTitles() const {
  std::string titles;
  for (const MouseDevice& device : mouseDeviceManager_->managedDevices()) {
    // Only mice placed in the status bar with at least one visible field count. Each mouse's text
    // is separated from the next by two spaces.
    if (mouseDeviceManager_->menuBarDisplayMode(device.id) != MenuBarDeviceDisplayMode::menuBar ||
        !mouseDeviceManager_->hasVisibleMenuBarInfo(device.id))
      continue;
    if (!titles.empty()) titles += "  ";
    titles += deviceTitle(*mouseDeviceManager_, device);
  }
  return titles;
}

void MenuBarManager::syncDeviceUpdates() {
  // The set stays empty while the icon is hidden, which stops every status-bar read-out.
  std::set<std::string> ids;
  if (*appState_->showMenuBarIcon) {
    for (const MouseDevice& device : mouseDeviceManager_->managedDevices()) {
      const MenuBarDeviceDisplayMode mode = mouseDeviceManager_->menuBarDisplayMode(device.id);
      const bool shown = mode == MenuBarDeviceDisplayMode::menuBar ||
                         (mode == MenuBarDeviceDisplayMode::menu && isMenuOpen_);
      if (shown && mouseDeviceManager_->hasVisibleMenuBarInfo(device.id)) ids.insert(device.id);
    }
  }
  // The set is always handed over, even when it has not changed.
  mouseDeviceManager_->setMenuBarUpdateDeviceIDs(ids);
}

void MenuBarManager::statusMenuWillOpen() {
  isMenuOpen_ = true;
  syncDeviceUpdates();
  // Some tray hosts never say the menu closed: without a fresh open notice the
  // menu counts as closed after a quiet time, so its mice are not read forever.
  const std::uint64_t generation = ++menuOpenGeneration_;
  std::weak_ptr<MenuBarManager> weakSelf = weak_from_this();
  // Example: open at t=0 and open again at t=4. The second notice raises the generation, so the
  // check due at t=10 lapses. The check due at t=14 closes the menu if no close notice came.
  mainQueue_.asyncAfter(openMenuQuietTime, [weakSelf, generation] {
    auto self = weakSelf.lock();
    if (self && self->isMenuOpen_ && self->menuOpenGeneration_ == generation)
      self->statusMenuDidClose();
  });
}

void MenuBarManager::mainWindowDidClose() {
  // The item counts as reachable only if the setting is on, the item exists and the host actually
  // shows it.
  const bool reachable = *appState_->showMenuBarIcon && statusItem_ && statusItem_->isShownByHost();
  // The notice is shown at most once per manager, and never while the item is reachable.
  if (toldHowToReturn_ || reachable) return;
  toldHowToReturn_ = true;
  const std::string name(Config::appName);
  application_.showNotice(
      name + " is still running",
      name +
          " keeps working without its window, but no status icon shows it on this desktop. "
          "To open the window again, launch " +
          name + " again.");
}

void MenuBarManager::statusItemActivated() {
  // Clicking the item itself opens the main window, as the menu's settings row does.
  openSettingsAction();
}

void MenuBarManager::statusMenuDidClose() {
  // Raising the generation makes any pending quiet-time check lapse.
  ++menuOpenGeneration_;
  isMenuOpen_ = false;
  // The handler is built and called at once, so the update runs on a later turn. Menu-mode mice
  // leave the live set, and the menu is rebuilt.
  onLaterTurn([](MenuBarManager& self) {
    self.syncDeviceUpdates();
    self.refreshMenuBar();
  })();
}

}  // namespace clikora
