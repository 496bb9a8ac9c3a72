// Per-device preferences: the mice the user added, their custom names, and where
// and which live facts the status bar shows; loaded once, written on every change.
#include <algorithm>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

// Stored next to the field map; a lower stored version triggers the battery migration below.
constexpr std::int64_t kInfoFieldsVersion = 2;

std::set<MenuBarDeviceInfoField> allInfoFields() {
  return {kAllMenuBarDeviceInfoFields.begin(), kAllMenuBarDeviceInfoFields.end()};
}

// Sorting the raw strings makes the stored order independent of the enum's order.
std::vector<std::string> sortedRawValues(const std::set<MenuBarDeviceInfoField>& fields) {
  std::vector<std::string> raw;
  for (const auto field : fields) raw.emplace_back(toString(field));
  std::sort(raw.begin(), raw.end());
  return raw;
}

}  // namespace

void MouseDeviceManager::loadPreferences() {
  // Set silently: nobody observes a manager under construction.
  const auto managed = defaults_.stringArrayValue(managedDeviceIDsKey_);
  // A missing key gives an empty set.
  managedDeviceIDs.setSilently(managed ? std::set<std::string>(managed->begin(), managed->end())
                                       : std::set<std::string>{});

  std::map<std::string, MenuBarDeviceDisplayMode> modes;
  if (const auto stored = defaults_.stringMapValue(menuBarDeviceDisplayModesKey_)) {
    for (const auto& [id, raw] : *stored) {
      const auto mode = menuBarDeviceDisplayModeFromString(raw);
      // Unknown strings are dropped, and so is hidden, which is represented by having no entry.
      if (mode && *mode != MenuBarDeviceDisplayMode::hidden) modes[id] = *mode;
    }
  } else {
    // The older format listed the mice shown in the menu. It is not written back.
    for (const auto& id :
         defaults_.stringArrayValue(menuBarDeviceIDsKey_).value_or(platform::StringArray{}))
      modes[id] = MenuBarDeviceDisplayMode::menu;
  }
  menuBarDeviceDisplayModes.setSilently(std::move(modes));

  std::map<std::string, std::set<MenuBarDeviceInfoField>> infoFields;
  // Unknown field names are dropped. An entry whose names are all unknown becomes an empty set,
  // meaning nothing is shown, whereas a missing entry means everything is.
  for (const auto& [id, rawFields] : defaults_.stringArrayMapValue(menuBarDeviceInfoFieldsKey_)
                                         .value_or(platform::StringArrayMap{})) {
    std::set<MenuBarDeviceInfoField> fields;
    for (const auto& raw : rawFields)
      if (const auto field = menuBarDeviceInfoFieldFromString(raw)) fields.insert(*field);
    infoFields[id] = std::move(fields);
  }
  menuBarDeviceInfoFields.setSilently(std::move(infoFields));
  // persistMenuBarDeviceInfoFields writes version 2, so this migration runs only once.
  if (defaults_.integerValue(menuBarDeviceInfoFieldsVersionKey_) < kInfoFieldsVersion) {
    // Battery became a menu fact in version 2: everyone who chose facts before
    // gets it added once.
    auto migrated = menuBarDeviceInfoFields.get();
    // Only mice with a stored choice are touched; those without one already show every field.
    for (auto& [id, fields] : migrated) fields.insert(MenuBarDeviceInfoField::battery);
    menuBarDeviceInfoFields.setSilently(std::move(migrated));
    persistMenuBarDeviceInfoFields();
  }

  // Names stored by an older build (or edited by hand) get the rules a new name gets.
  deviceNames_.clear();
  for (const auto& [id, stored] :
       defaults_.stringMapValue(deviceNamesKey_).value_or(platform::StringMap{})) {
    // A stored name that sanitizes to empty is dropped.
    if (std::string name = sanitizedName(stored); !name.empty()) deviceNames_[id] = std::move(name);
  }
}

void MouseDeviceManager::persistManagedDeviceIDs() {
  // A set iterates in ascending order already.
  defaults_.set(managedDeviceIDsKey_,
                platform::StringArray(managedDeviceIDs->begin(), managedDeviceIDs->end()));
}

void MouseDeviceManager::persistMenuBarDeviceDisplayModes() {
  platform::StringMap stored;
  // The whole map is rewritten on every change.
  for (const auto& [id, mode] : menuBarDeviceDisplayModes.get())
    stored[id] = std::string(toString(mode));
  defaults_.set(menuBarDeviceDisplayModesKey_, std::move(stored));
}

void MouseDeviceManager::persistMenuBarDeviceInfoFields() {
  platform::StringArrayMap stored;
  for (const auto& [id, fields] : menuBarDeviceInfoFields.get())
    stored[id] = sortedRawValues(fields);
  defaults_.set(menuBarDeviceInfoFieldsKey_, std::move(stored));
  defaults_.setInteger(menuBarDeviceInfoFieldsVersionKey_, kInfoFieldsVersion);
}

// Keeps the order of connectedDevices.
std::vector<MouseDevice> MouseDeviceManager::managedDevices() const {
  std::vector<MouseDevice> devices;
  for (const auto& device : connectedDevices.get())
    if (managedDeviceIDs->contains(device.id)) devices.push_back(device);
  return devices;
}

std::vector<MouseDevice> MouseDeviceManager::availableDevices() const {
  std::vector<MouseDevice> devices;
  for (const auto& device : connectedDevices.get())
    if (!managedDeviceIDs->contains(device.id) && device.isConnected != false)
      devices.push_back(device);
  return devices;
}

// A custom name wins, then the model name, then the HID product name.
std::string MouseDeviceManager::displayName(const MouseDevice& device) const {
  if (const auto name = deviceNames_.find(device.id); name != deviceNames_.end())
    return name->second;
  return device.modelName.value_or(device.productName);
}

void MouseDeviceManager::setDisplayName(const std::string& name, const std::string& id) {
  std::string sanitized = sanitizedName(name);
  const auto index = deviceIndex(id);
  // A name equal to the product name is no custom name.
  if (sanitized.empty() || (index && connectedDevices.get()[*index].productName == sanitized))
    deviceNames_.erase(id);
  else
    deviceNames_[id] = std::move(sanitized);
  defaults_.set(deviceNamesKey_, platform::StringMap(deviceNames_.begin(), deviceNames_.end()));
  // deviceNames_ is a plain map, so observers are told by hand.
  objectWillChange.emit();
}

void MouseDeviceManager::addDevice(const std::string& id) {
  auto ids = managedDeviceIDs.get();
  ids.insert(id);
  // Assigning rather than setSilently publishes the change to observers.
  managedDeviceIDs = std::move(ids);
  persistManagedDeviceIDs();
}

void MouseDeviceManager::removeDevice(const std::string& id) {
  auto ids = managedDeviceIDs.get();
  ids.erase(id);
  managedDeviceIDs = std::move(ids);
  // Removal also drops the menu bar choices, so a re-added mouse starts hidden with every fact
  // visible. Its custom name is kept.
  auto modes = menuBarDeviceDisplayModes.get();
  modes.erase(id);
  menuBarDeviceDisplayModes = std::move(modes);
  auto fields = menuBarDeviceInfoFields.get();
  fields.erase(id);
  menuBarDeviceInfoFields = std::move(fields);
  persistManagedDeviceIDs();
  persistMenuBarDeviceDisplayModes();
  persistMenuBarDeviceInfoFields();
}

MenuBarDeviceDisplayMode MouseDeviceManager::menuBarDisplayMode(const std::string& id) const {
  const auto entry = menuBarDeviceDisplayModes->find(id);
  return entry == menuBarDeviceDisplayModes->end() ? MenuBarDeviceDisplayMode::hidden
                                                   : entry->second;
}

void MouseDeviceManager::setMenuBarDisplayMode(MenuBarDeviceDisplayMode mode,
                                               const std::string& id) {
  auto modes = menuBarDeviceDisplayModes.get();
  // Hidden is stored as a missing entry, matching menuBarDisplayMode's default.
  if (mode == MenuBarDeviceDisplayMode::hidden)
    modes.erase(id);
  else
    modes[id] = mode;
  menuBarDeviceDisplayModes = std::move(modes);
  persistMenuBarDeviceDisplayModes();
}

bool MouseDeviceManager::isMenuBarInfoFieldVisible(MenuBarDeviceInfoField field,
                                                   const std::string& id) const {
  const auto entry = menuBarDeviceInfoFields->find(id);
  return entry == menuBarDeviceInfoFields->end() || entry->second.contains(field);
}

bool MouseDeviceManager::hasVisibleMenuBarInfo(const std::string& id) const {
  return std::any_of(
      kAllMenuBarDeviceInfoFields.begin(), kAllMenuBarDeviceInfoFields.end(),
      [&](MenuBarDeviceInfoField field) { return isMenuBarInfoFieldVisible(field, id); });
}

void MouseDeviceManager::setMenuBarInfoFieldVisible(MenuBarDeviceInfoField field, bool isVisible,
                                                    const std::string& id) {
  auto all = menuBarDeviceInfoFields.get();
  const auto entry = all.find(id);
  // The first change starts from every field. For example, hiding dpi on a mouse with no entry
  // stores all fields except dpi.
  auto fields = entry == all.end() ? allInfoFields() : entry->second;
  if (isVisible)
    fields.insert(field);
  else
    fields.erase(field);
  all[id] = std::move(fields);
  menuBarDeviceInfoFields = std::move(all);
  persistMenuBarDeviceInfoFields();
}

}  // namespace clikora
