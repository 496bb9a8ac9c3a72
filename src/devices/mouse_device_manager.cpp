#include "devices/mouse_device_manager.hpp"

#include <utility>

#include "settings/config.hpp"

namespace clikora {
namespace {

std::string bundleKey(std::string_view suffix) {
  return std::string(Config::bundleIdentifier) + std::string(suffix);
}

}  // namespace

MouseDeviceManager::MouseDeviceManager(MouseDeviceManagerServices services)
    : defaults_(services.defaults),
      mainQueue_(std::move(services.mainQueue)),
      clock_(services.clock),
      managedDeviceIDsKey_(bundleKey(".managedMouseDeviceIDs")),
      menuBarDeviceIDsKey_(bundleKey(".menuBarMouseDeviceIDs")),
      menuBarDeviceDisplayModesKey_(bundleKey(".menuBarMouseDeviceDisplayModes")),
      menuBarDeviceInfoFieldsKey_(bundleKey(".menuBarMouseDeviceInfoFields")),
      menuBarDeviceInfoFieldsVersionKey_(bundleKey(".menuBarMouseDeviceInfoFieldsVersion")),
      deviceNamesKey_(bundleKey(".mouseDeviceNames")),
      metricsQueue_(services.makeSerialQueue(bundleKey(".mouseDeviceMetrics"))),
      deviceCatalog_(std::move(services.catalog)) {
  loadPreferences();
  hidManager_ = services.hid.makeManager();
  protocolHIDManager_ = services.hid.makeManager();
  startHIDManagers();
  refresh();
  scheduleRefreshTimer();
}

MouseDeviceManager::~MouseDeviceManager() {
  if (refreshTimer_) refreshTimer_->cancel();
  hidSubscriptions_.clear();
  releaseAfterQueuedWork(boundConnections());
  // Closing lets go of the devices; the results tell nothing worth acting on.
  (void)hidManager_->close();
  (void)protocolHIDManager_->close();
}

void MouseDeviceManager::startHIDManagers() {
  hidManager_->setDeviceMatching(
      {{std::string(platform::hid::keys::deviceUsagePage), std::int64_t{1}},
       {std::string(platform::hid::keys::deviceUsage), std::int64_t{2}}});
  protocolHIDManager_->setDeviceMatchingMultiple(deviceCatalog_.protocolMatchingDictionaries());

  // Arrivals and removals are not told apart: each queues one full rebuild, so a
  // rebuild never runs inside a HID callback.
  auto onChange = [this](const platform::hid::DeviceRef& /*device*/) { queueRefresh(); };
  hidSubscriptions_.push_back(hidManager_->onDeviceMatching(onChange));
  hidSubscriptions_.push_back(hidManager_->onDeviceRemoval(onChange));
  hidSubscriptions_.push_back(protocolHIDManager_->onDeviceMatching(onChange));
  hidSubscriptions_.push_back(protocolHIDManager_->onDeviceRemoval(onChange));

  // Opened without seizing the devices. A failed open leaves the list empty; there
  // is nothing better to do than carry on.
  (void)hidManager_->open();
  (void)protocolHIDManager_->open();
}

void MouseDeviceManager::queueRefresh() {
  // The queued rebuild keeps the manager alive until it has run.
  auto self = weak_from_this().lock();
  if (!self) return;
  mainQueue_->async([self] { self->refresh(); });
}

}  // namespace clikora
