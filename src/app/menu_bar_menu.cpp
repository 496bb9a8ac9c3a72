// The status menu of MenuBarManager: building it, following the switches in
// place, and its actions.
#include <array>
#include <utility>

#include "app/menu_bar_manager.hpp"
#include "settings/config.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

using platform::StatusMenuEntry;
using platform::StatusMenuEntryKind;
using platform::StatusMenuImage;

// The title also finds the switch's row again in syncToggleStates, so titles must stay unique and
// equal to the built rows.
struct FeatureSwitch {
  std::string_view title;
  Published<bool> AppState::*property;
};

// The input features the menu switches, in menu order.
constexpr std::array<FeatureSwitch, 5> kFeatureSwitches{{
    {"Click debounce", &AppState::fixDoubleClicksEnabled},
    {"Zoom with Wheel", &AppState::cmdScrollZoomEnabled},
    {"Smooth Scroll", &AppState::smoothScrollEnabled},
    {"Horizontal Scroll", &AppState::shiftHorizontalScrollEnabled},
    {"Safari Navigation", &AppState::safariNavigationEnabled},
}};

// Profile icons with this prefix are bundled resources; any other name is a symbol name.
constexpr std::string_view kBrandImagePrefix = "brand_";
constexpr std::string_view kFallbackSymbol = "computermouse";
// 27 kept characters plus "..." make 30, the same as profileTitleLimit.
constexpr std::size_t kProfileTitleKeep = 27;

StatusMenuEntry separator(int tag = 0) {
  StatusMenuEntry entry;
  entry.kind = StatusMenuEntryKind::separator;
  entry.tag = tag;
  return entry;
}

}  // namespace

// Example: "  Work  " gives "Work", a blank name gives the default profile name, and a 31-grapheme
// name gives its first 27 graphemes plus "...". Counting graphemes keeps a composed character
// whole. A name of exactly 30 is kept.
std::string MenuBarManager::profileMenuTitle(std::string_view name) {
  std::string title = trimmedWhitespaceAndNewlines(name);
  if (title.empty()) return std::string(Config::defaultMouseProfileName);
  if (graphemeCount(title) > profileTitleLimit)
    return graphemePrefix(title, kProfileTitleKeep) + "...";
  return title;
}

std::vector<MouseDevice> MenuBarManager::menuDevices() const {
  std::vector<MouseDevice> shown;
  for (MouseDevice& device : mouseDeviceManager_->managedDevices()) {
    // Only menu-mode mice with a visible field get rows; status-bar-mode mice appear in the title
    // instead.
    if (mouseDeviceManager_->menuBarDisplayMode(device.id) == MenuBarDeviceDisplayMode::menu &&
        mouseDeviceManager_->hasVisibleMenuBarInfo(device.id))
      shown.push_back(std::move(device));
  }
  return shown;
}

StatusMenuEntry::Action MenuBarManager::action(std::function<void(MenuBarManager&, bool)> work) {
  std::weak_ptr<MenuBarManager> weakSelf = weak_from_this();
  // requestedState is the state a switch row asks for; other rows ignore it.
  return [weakSelf, work = std::move(work)](bool requestedState) {
    if (auto self = weakSelf.lock()) work(*self, requestedState);
  };
}

// Builds the whole menu in this order: device rows with a tagged separator only if there are rows,
// the profile submenu with a separator only if profiles exist, the five switches, then Settings
// and Quit. The item applies the model in place.
void MenuBarManager::updateMenu() {
  platform::StatusMenu menu;
  for (const MouseDevice& device : menuDevices())
    menu.entries.push_back(createDeviceInfoMenuItem(device));
  if (!menu.entries.empty()) menu.entries.push_back(separator(deviceMenuSeparatorTag));

  if (!appState_->mouseProfiles->empty()) {
    menu.entries.push_back(createProfileMenuItem());
    menu.entries.push_back(separator());
  }

  for (const FeatureSwitch& feature : kFeatureSwitches)
    menu.entries.push_back(createToggleMenuItem(feature.title, feature.property));

  menu.entries.push_back(separator());
  StatusMenuEntry settings;
  settings.title = "Open Settings...";
  settings.shortcut = platform::KeyboardShortcut{','};
  settings.action = action([](MenuBarManager& self, bool) { self.openSettingsAction(); });
  menu.entries.push_back(std::move(settings));
  menu.entries.push_back(separator());
  StatusMenuEntry quit;
  quit.title = "Quit";
  quit.shortcut = platform::KeyboardShortcut{'q'};
  quit.action = action([](MenuBarManager& self, bool) { self.application_.terminate(); });
  menu.entries.push_back(std::move(quit));

  // With no item, the built menu is simply dropped.
  if (statusItem_) statusItem_->setMenu(std::move(menu));
}

void MenuBarManager::syncToggleStates() {
  if (!statusItem_) return;
  // Patches the current menu rather than rebuilding it. Toggle rows are matched to switches by
  // title, and updateEntry is sent, by index, only to rows whose check mark differs from the
  // model.
  const std::vector<StatusMenuEntry>& entries = statusItem_->menu().entries;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (entries[index].kind != StatusMenuEntryKind::toggle) continue;
    for (const FeatureSwitch& feature : kFeatureSwitches) {
      if (entries[index].title != feature.title) continue;
      const bool isOn = *((*appState_).*feature.property);
      if (entries[index].checked == isOn) break;
      StatusMenuEntry updated = entries[index];
      updated.checked = isOn;
      statusItem_->updateEntry(index, std::move(updated));
      break;
    }
  }
}

// A read-only row: disabled, tagged, and carrying the device id. It holds every reading along with
// the visibility flags, and the item decides what to draw.
StatusMenuEntry MenuBarManager::createDeviceInfoMenuItem(const MouseDevice& device) const {
  const auto visible = [&](MenuBarDeviceInfoField field) {
    return mouseDeviceManager_->isMenuBarInfoFieldVisible(field, device.id);
  };
  StatusMenuEntry entry;
  entry.kind = StatusMenuEntryKind::deviceRow;
  entry.tag = deviceMenuItemTag;
  entry.representedID = device.id;
  entry.enabled = false;
  entry.device = platform::StatusMenuDeviceReadout{mouseDeviceManager_->displayName(device),
                                                   reportedBatteryPercent(device.batteryPercent),
                                                   device.dpi,
                                                   device.pollingRateHz,
                                                   visible(MenuBarDeviceInfoField::name),
                                                   visible(MenuBarDeviceInfoField::battery),
                                                   visible(MenuBarDeviceInfoField::dpi),
                                                   visible(MenuBarDeviceInfoField::pollingRate),
                                                   device.isConnected != false};
  return entry;
}

StatusMenuEntry MenuBarManager::createToggleMenuItem(std::string_view title,
                                                     Published<bool> AppState::*feature) {
  StatusMenuEntry entry;
  entry.kind = StatusMenuEntryKind::toggle;
  entry.title = std::string(title);
  // The check mark is read from the model at build time; syncToggleStates keeps it current
  // afterwards.
  entry.checked = *((*appState_).*feature);
  entry.action = action(
      [feature](MenuBarManager& self, bool requested) { self.toggleFeature(feature, requested); });
  return entry;
}

StatusMenuEntry MenuBarManager::createProfileMenuItem() {
  const std::vector<MouseProfile>& profiles = appState_->mouseProfiles.get();
  const Uuid& activeID = appState_->activeMouseProfileID.get();
  const MouseProfile* active = appState_->activeMouseProfile();

  StatusMenuEntry item;
  item.kind = StatusMenuEntryKind::submenu;
  item.title = "Profile";
  // With no active profile, the submenu shows the fallback mouse symbol.
  item.image = profileIconImage(active != nullptr ? active->icon() : std::string(kFallbackSymbol));
  for (const MouseProfile& profile : profiles) {
    StatusMenuEntry choice;
    choice.title = profileMenuTitle(profile.name);
    choice.representedID = profile.id.toString();
    // Only the active profile's row is checked.
    choice.checked = profile.id == activeID;
    choice.image = profileIconImage(profile.icon());
    choice.action = action(
        [id = *choice.representedID](MenuBarManager& self, bool) { self.selectProfileAction(id); });
    item.children.push_back(std::move(choice));
  }
  return item;
}

// A "brand_" name uses the resource if the item can show it, otherwise the fallback symbol. Any
// other name uses that symbol if showable, otherwise no image. With no item, brand names get the
// fallback and others get none.
std::optional<StatusMenuImage> MenuBarManager::profileIconImage(const std::string& name) const {
  const StatusMenuImage fallback{StatusMenuImage::Source::symbol, std::string(kFallbackSymbol)};
  if (name.starts_with(kBrandImagePrefix)) {
    const StatusMenuImage brand{StatusMenuImage::Source::resource, name};
    if (statusItem_ && statusItem_->canShowImage(brand)) return brand;
    return fallback;
  }
  const StatusMenuImage symbol{StatusMenuImage::Source::symbol, name};
  if (statusItem_ && statusItem_->canShowImage(symbol)) return symbol;
  return std::nullopt;
}

void MenuBarManager::toggleFeature(Published<bool> AppState::*feature, bool enabled) {
  // The switch state is written first; then turning a switch on also sets isActivated, so the
  // feature takes effect.
  AppState& state = *appState_;
  (state.*feature) = enabled;
  // Turning a feature on from the menu also turns the input features on; turning
  // one off leaves that to the model, which stops when nothing is left on.
  if (enabled && !*state.isActivated) state.isActivated = true;
}

void MenuBarManager::selectProfileAction(const std::string& representedID) {
  // An id that fails to parse does nothing.
  if (const auto id = Uuid::parse(representedID)) appState_->selectMouseProfile(*id);
}

void MenuBarManager::openSettingsAction() {
  // Same target as clicking the item: the main window is shown.
  mainWindowStore_->showWindow();
}

}  // namespace clikora
