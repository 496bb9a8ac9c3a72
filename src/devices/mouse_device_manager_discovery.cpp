// Discovery: the device list rebuilt from the HID managers, with driver binding.
#include <algorithm>
#include <set>
#include <utility>

#include "devices/mouse_device_driver_factory.hpp"
#include "devices/mouse_device_manager.hpp"
#include "devices/mouse_device_manager_identity.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

using DriverPointer = MouseDeviceManager::DriverPointer;

struct DriverChoice {
  std::string driverID;
  MouseDriverConfiguration configuration;
};

// The catalog's driver for a device with the given attachment: the row's when it
// names such a driver, else the protocol family's.
std::optional<DriverChoice> chooseDriver(const std::optional<CatalogDeviceDefinition>& row,
                                         const std::optional<ProtocolFamilyDefinition>& family,
                                         MouseDriverAttachment attachment) {
  if (row && row->driver && MouseDeviceDriverFactory::attachment(*row->driver) == attachment)
    return DriverChoice{*row->driver, row->configuration()};
  if (family && MouseDeviceDriverFactory::attachment(family->driver) == attachment)
    return DriverChoice{family->driver, family->configuration()};
  return std::nullopt;
}

// Connection type title, then product name without letter case (case folding, so
// that non-ASCII names order as users expect), then identity.
bool listsBefore(const MouseDevice& a, const MouseDevice& b) {
  const auto titleA = title(a.connectionType);
  const auto titleB = title(b.connectionType);
  if (titleA != titleB) return titleA < titleB;
  const auto nameA = caseFolded(a.productName);
  const auto nameB = caseFolded(b.productName);
  if (nameA != nameB) return nameA < nameB;
  return a.id < b.id;
}

// The session of the best-scoring protocol driver at the mouse's location that
// hands one out.
DriverPointer protocolSession(const MouseDeviceTarget& target,
                              const std::map<std::int64_t, std::vector<DriverPointer>>& drivers) {
  if (!target.locationID) return nullptr;
  const auto listed = drivers.find(*target.locationID);
  if (listed == drivers.end()) return nullptr;
  std::vector<std::pair<std::int64_t, DriverPointer>> candidates;
  for (const auto& driver : listed->second) {
    const auto score = driver->bindingScore(target);
    if (score > 0) candidates.emplace_back(score, driver);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [score, driver] : candidates)
    if (auto session = driver->makeSession(target)) return session;
  return nullptr;
}

}  // namespace

void MouseDeviceManager::refreshProtocolDrivers() {
  std::map<std::int64_t, std::vector<DriverPointer>> next;
  for (const auto& interface : protocolHIDManager_->copyDevices()) {
    const auto location = mouse_hid::intProperty(*interface, platform::hid::keys::locationID);
    if (!location) continue;
    const auto choice = chooseDriver(deviceCatalog_.deviceDefinition(*interface),
                                     deviceCatalog_.protocolFamily(*interface),
                                     MouseDriverAttachment::protocolInterface);
    if (!choice) continue;

    DriverPointer driver;
    if (const auto previous = protocolDriversByLocation_.find(*location);
        previous != protocolDriversByLocation_.end()) {
      for (const auto& candidate : previous->second) {
        if (candidate->driverID() == choice->driverID && candidate->represents(interface)) {
          driver = candidate;
          break;
        }
      }
    }
    if (!driver)
      driver = MouseDeviceDriverFactory::make(choice->driverID, interface, choice->configuration);
    if (driver) next[*location].push_back(std::move(driver));
  }
  protocolDriversByLocation_ = std::move(next);
}

void MouseDeviceManager::releaseAfterQueuedWork(std::vector<std::shared_ptr<void>> dropped) {
  if (dropped.empty()) return;
  // A read or write in flight may hold a driver through a session's short-lived
  // reference to its interface. Parking what the maps let go of behind the queued
  // work and handing it back to the main queue makes sure the last release of a
  // driver (which unregisters its input callback and closes its HID device) never
  // runs on the metrics queue while the main queue delivers its input reports.
  metricsQueue_->async([dropped = std::move(dropped), mainQueue = mainQueue_]() mutable {
    mainQueue->async([dropped = std::move(dropped)] {});
  });
}

std::vector<std::shared_ptr<void>> MouseDeviceManager::boundConnections() const {
  std::vector<std::shared_ptr<void>> held;
  for (const auto& [id, device] : hidDevicesByID_) held.push_back(device);
  for (const auto& [id, driver] : driversByDeviceID_) held.push_back(driver);
  for (const auto& [location, drivers] : protocolDriversByLocation_)
    held.insert(held.end(), drivers.begin(), drivers.end());
  return held;
}

void MouseDeviceManager::refresh() {
  auto heldBefore = boundConnections();
  refreshProtocolDrivers();

  std::map<std::string, MouseDevice> records;
  std::map<std::string, platform::hid::DeviceRef> devices;
  std::map<std::string, DriverPointer> drivers;
  for (const auto& device : hidManager_->copyDevices()) {
    const auto target = mouse_hid::mouseDeviceTarget(device);
    const auto row = deviceCatalog_.deviceDefinition(*device);

    DriverPointer logicalDriver;
    if (const auto choice = chooseDriver(row, deviceCatalog_.protocolFamily(*device),
                                         MouseDriverAttachment::logicalDevice)) {
      const auto previous = driversByDeviceID_.find(target.identifier);
      if (previous != driversByDeviceID_.end() &&
          previous->second->driverID() == choice->driverID &&
          previous->second->represents(device)) {
        logicalDriver = previous->second;
      } else {
        logicalDriver =
            MouseDeviceDriverFactory::make(choice->driverID, device, choice->configuration);
      }
    }
    auto session = protocolSession(target, protocolDriversByLocation_);
    const DriverPointer driver = logicalDriver ? logicalDriver : session;

    auto definition = row;
    if (!definition && driver)
      definition = deviceCatalog_.deviceDefinitionMatchingIdentity(*device, driver->driverID());
    const auto level = deviceCatalog_.supportLevel(
        definition, driver ? std::optional<std::string>(driver->driverID()) : std::nullopt);

    auto record = makeDevice(device, driver, definition, level);
    if (!record) continue;
    const std::string id = record->id;
    records.insert_or_assign(id, std::move(*record));
    devices.insert_or_assign(id, device);
    // A later mouse with the same identity replaces the earlier one's record, HID
    // device and driver together, so that the maps never speak of two mice.
    if (driver)
      drivers.insert_or_assign(id, driver);
    else
      drivers.erase(id);
  }

  std::vector<MouseDevice> list;
  list.reserve(records.size());
  for (auto& [id, record] : records) list.push_back(std::move(record));
  std::sort(list.begin(), list.end(), listsBefore);
  if (list != connectedDevices.get()) connectedDevices = std::move(list);

  hidDevicesByID_ = std::move(devices);
  driversByDeviceID_ = std::move(drivers);

  std::set<const void*> kept;
  for (const auto& held : boundConnections()) kept.insert(held.get());
  std::erase_if(heldBefore, [&](const auto& held) { return kept.contains(held.get()); });
  releaseAfterQueuedWork(std::move(heldBefore));
}

}  // namespace clikora
