// Hardware writes: DPI, polling rate and lighting, validated on the main queue,
// sent on the metrics queue, with failures reported as one user-facing text.
#include <algorithm>
#include <chrono>
#include <utility>

#include "devices/mouse_device_manager.hpp"

namespace clikora {
namespace {

// These texts are the only values refuse puts on updateError; every check that fails returns right
// after one refuse, so a caller never sees more than one reason per call.
constexpr std::string_view kNotConnected = "The mouse is no longer connected.";
constexpr std::string_view kNotVerified =
    "Hardware changes are available only for verified devices.";
constexpr std::string_view kUnsupportedDPI = "Select a DPI stage supported by this mouse.";
constexpr std::string_view kUnsupportedPollingRate =
    "Select a polling rate supported by this mouse.";
constexpr std::string_view kUnsupportedLighting =
    "Lighting changes are not supported by this mouse.";
constexpr std::string_view kDPIRefused = "This mouse did not accept the DPI change.";
constexpr std::string_view kPollingRateRefused =
    "This mouse did not accept the polling-rate change.";
constexpr std::string_view kLightingRefused = "This mouse did not accept the lighting change.";
// Wait between an accepted polling-rate write and the refreshLiveMetrics that reads the rate back
// from the mouse.
constexpr std::chrono::milliseconds kPollingRateFollowUp{150};

// Linear search; an empty list contains nothing, so a record with no DPI stages refuses every DPI.
bool containsValue(const std::vector<std::int64_t>& values, std::int64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// Null when no driver is bound to the id; every write path checks this before submitting, and each
// DPI and polling-rate completion calls it again to see whether the same connection is still
// bound.
MouseDeviceManager::DriverPointer MouseDeviceManager::boundDriver(const std::string& id) const {
  const auto entry = driversByDeviceID_.find(id);
  return entry == driversByDeviceID_.end() ? nullptr : entry->second;
}

// The index is valid only until connectedDevices is replaced, which is why each completion looks
// it up again instead of reusing the index found before the write.
std::optional<std::size_t> MouseDeviceManager::deviceIndex(const std::string& id) const {
  const auto& list = connectedDevices.get();
  for (std::size_t index = 0; index < list.size(); ++index)
    if (list[index].id == id) return index;
  return std::nullopt;
}

// Only sets the text; nothing is rolled back, because refusals come either before anything is
// submitted or after the mouse has already answered.
void MouseDeviceManager::refuse(std::string text) {
  updateError = std::move(text);
}

// Copies the list, replaces one entry and assigns the whole list back, so connectedDevices changes
// once per update; `index` must come from deviceIndex on the current list.
void MouseDeviceManager::replaceRecord(std::size_t index, MouseDevice device) {
  auto list = connectedDevices.get();
  list[index] = std::move(device);
  connectedDevices = std::move(list);
}

void MouseDeviceManager::submitWrite(DriverPointer driver,
                                     std::function<bool(MouseDeviceDriver&)> write,
                                     std::function<void(MouseDeviceManager&, bool)> completion) {
  // A new write clears any earlier refusal; this write's own completion may set a new one.
  updateError = std::nullopt;
  std::weak_ptr<MouseDeviceManager> weakSelf = weak_from_this();
  // The write goes out even when the manager is gone by then; only its outcome is
  // dropped. The driver travels back with the outcome, so that a mouse unplugged
  // meanwhile is released on the main queue, never on the metrics queue.
  metricsQueue_->async([weakSelf, driver = std::move(driver), write = std::move(write),
                        completion = std::move(completion), mainQueue = mainQueue_]() mutable {
    // Runs on the metrics queue; `driver` is non-null because every caller refuses when
    // boundDriver returns null.
    const bool accepted = write(*driver);
    mainQueue->async([weakSelf, completion, accepted, driver = std::move(driver)] {
      if (auto self = weakSelf.lock()) completion(*self, accepted);
    });
  });
}

// Merges the driver's rates with the current rate so the current one is always offered, then sorts
// and removes duplicates. Example: driver offers {1000, 500}, device reports 125, result {125,
// 500, 1000}; with no driver and no current rate the list is empty.
std::vector<std::int64_t> MouseDeviceManager::pollingRateOptions(const MouseDevice& device) const {
  std::vector<std::int64_t> options;
  if (const auto driver = boundDriver(device.id)) options = driver->pollingRateOptions();
  if (device.pollingRateHz) options.push_back(*device.pollingRateHz);
  std::sort(options.begin(), options.end());
  options.erase(std::unique(options.begin(), options.end()), options.end());
  return options;
}

// Checks run in a fixed order (connected, verified, supported) and the first failure decides the
// text; true means the write was submitted, not that the mouse accepted it.
bool MouseDeviceManager::setDPI(std::int64_t dpi, const std::string& id) {
  const auto index = deviceIndex(id);
  if (!index || connectedDevices.get()[*index].isConnected == false) {
    refuse(std::string(kNotConnected));
    return false;
  }
  // A copy, since connectedDevices may be replaced before the completion runs.
  const MouseDevice record = connectedDevices.get()[*index];
  if (!canWriteHardwareSettings(record)) {
    refuse(std::string(kNotVerified));
    return false;
  }
  const auto driver = boundDriver(id);
  if (!containsValue(record.dpiOptions, dpi) || !driver || !driver->canChangeDPI()) {
    refuse(std::string(kUnsupportedDPI));
    return false;
  }
  // The completion compares this with the key of whatever driver is bound by then, and drops the
  // outcome when none is bound or the keys differ.
  const std::string sessionKey = driver->sessionKey();
  submitWrite(
      driver,
      [dpi, options = record.dpiOptions](MouseDeviceDriver& target) {
        return target.setDPI(dpi, options);
      },
      [id, dpi, sessionKey](MouseDeviceManager& self, bool accepted) {
        // An outcome for a connection that is no longer bound says nothing now.
        const auto now = self.boundDriver(id);
        if (!now || now->sessionKey() != sessionKey) return;
        if (!accepted) {
          self.refuse(std::string(kDPIRefused));
          return;
        }
        // The driver can still be bound while the record is gone; then neither the cache nor the
        // record is touched.
        const auto at = self.deviceIndex(id);
        if (!at) return;
        const MouseDevice current = self.connectedDevices.get()[*at];
        // The cache takes the new DPI with the record's other current values, so it matches the
        // record written next.
        self.cachedMetrics_[id] =
            CachedDeviceMetrics{current.batteryPercent, dpi, current.dpiOptions, current.modelName,
                                current.lightingZones};
        self.replaceRecord(
            *at, current.updatingMetrics(current.batteryPercent, dpi, current.pollingRateHz,
                                         current.modelName, current.dpiOptions,
                                         current.canChangePollingRate, current.lightingZones,
                                         current.isConnected));
      });
  return true;
}

void MouseDeviceManager::setPollingRate(std::int64_t hz, const std::string& id) {
  const auto index = deviceIndex(id);
  if (!index || connectedDevices.get()[*index].isConnected == false) {
    refuse(std::string(kNotConnected));
    return;
  }
  const MouseDevice record = connectedDevices.get()[*index];
  if (!canWriteHardwareSettings(record)) {
    refuse(std::string(kNotVerified));
    return;
  }
  const auto driver = boundDriver(id);
  // Unlike setDPI, the rate is checked against the driver's own list, not the merged
  // pollingRateOptions, so the current rate alone is refused unless the driver lists it; zero and
  // negative rates are refused before the driver is asked.
  if (hz <= 0 || !driver || !driver->canChangePollingRate() ||
      !containsValue(driver->pollingRateOptions(), hz)) {
    refuse(std::string(kUnsupportedPollingRate));
    return;
  }
  const std::string sessionKey = driver->sessionKey();
  submitWrite(
      driver, [hz](MouseDeviceDriver& target) { return target.setPollingRate(hz); },
      [id, hz, sessionKey](MouseDeviceManager& self, bool accepted) {
        const auto now = self.boundDriver(id);
        if (!now || now->sessionKey() != sessionKey) return;
        if (!accepted) {
          self.refuse(std::string(kPollingRateRefused));
          return;
        }
        // The cache is not updated here, and the read-back below is scheduled even when the record
        // has gone.
        if (const auto at = self.deviceIndex(id)) {
          const MouseDevice current = self.connectedDevices.get()[*at];
          self.replaceRecord(*at, current.updatingMetrics(
                                      current.batteryPercent, current.dpi, hz, current.modelName,
                                      current.dpiOptions, current.canChangePollingRate,
                                      current.lightingZones, current.isConnected));
        }
        // Read back what the mouse now reports.
        std::weak_ptr<MouseDeviceManager> weakSelf = self.weak_from_this();
        // Held weakly again, so a manager destroyed within the delay gets no refresh.
        self.mainQueue_->asyncAfter(kPollingRateFollowUp, [weakSelf] {
          if (auto again = weakSelf.lock()) again->refreshLiveMetrics();
        });
      });
}

bool MouseDeviceManager::setLighting(const MouseLightingZone& zone, const std::string& id) {
  const auto index = deviceIndex(id);
  if (!index || connectedDevices.get()[*index].isConnected == false) {
    refuse(std::string(kNotConnected));
    return false;
  }
  const MouseDevice record = connectedDevices.get()[*index];
  const auto driver = boundDriver(id);
  // The zone is matched by id against the record's zones, and the requested effect must be one
  // that zone lists.
  const auto recordZone =
      std::find_if(record.lightingZones.begin(), record.lightingZones.end(),
                   [&zone](const MouseLightingZone& candidate) { return candidate.id == zone.id; });
  // The && chain stops at the end check, so recordZone is dereferenced only when a zone was found;
  // the verified check is folded in, so an unverified mouse gets the lighting text, not
  // kNotVerified.
  const bool supported =
      canWriteHardwareSettings(record) && recordZone != record.lightingZones.end() &&
      std::find(recordZone->supportedEffects.begin(), recordZone->supportedEffects.end(),
                zone.effect) != recordZone->supportedEffects.end() &&
      driver && driver->canChangeLighting();
  if (!supported) {
    refuse(std::string(kUnsupportedLighting));
    return false;
  }
  // What the mouse will show is the zone within the driver's limits.
  submitWrite(
      driver, [zone](MouseDeviceDriver& target) { return target.setLighting(zone); },
      [id, zone = driver->writtenLightingZone(zone)](MouseDeviceManager& self, bool accepted) {
        if (!accepted) {
          self.refuse(std::string(kLightingRefused));
          return;
        }
        const auto at = self.deviceIndex(id);
        if (!at) return;
        const MouseDevice current = self.connectedDevices.get()[*at];
        auto zones = current.lightingZones;
        // Only the first zone with the id is replaced; if none matches, the cache and record are
        // still rewritten with the zones unchanged.
        for (auto& candidate : zones) {
          if (candidate.id == zone.id) {
            candidate = zone;
            break;
          }
        }
        self.cachedMetrics_[id] = CachedDeviceMetrics{current.batteryPercent, current.dpi,
                                                      current.dpiOptions, current.modelName, zones};
        self.replaceRecord(
            *at, current.updatingMetrics(current.batteryPercent, current.dpi, current.pollingRateHz,
                                         current.modelName, current.dpiOptions,
                                         current.canChangePollingRate, zones, current.isConnected));
      });
  return true;
}

}  // namespace clikora
