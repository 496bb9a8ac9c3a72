// Live metrics: while a view shows a mouse's facts, read them once a second on the
// metrics queue and merge them into the published records.
#include <chrono>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "devices/mouse_device_manager_identity.hpp"

namespace clikora {
namespace {

// The period in seconds between live reads; it is used only while liveRefreshInterval returns a
// value.
constexpr double kLiveRefreshInterval = 1.0;
// The intervals below apply only to mice without a driver, which are read through the HID layer
// directly.
constexpr std::chrono::seconds kGenericBatteryInterval{60};
// A mouse whose DPI is known is re-read every 750 ms. One still unknown is asked only every 10 s,
// so a device that never reports DPI is not queried on each tick.
constexpr std::chrono::milliseconds kGenericDPIIntervalKnown{750};
constexpr std::chrono::seconds kGenericDPIIntervalUnknown{10};

// A key never attempted is due. For example, with a last attempt at 100 s and a 60 s interval, 159
// s is not due and 160 s is.
bool isDue(const std::optional<Uptime>& lastAttempt, Uptime now, Uptime interval) {
  return !lastAttempt || now - *lastAttempt >= interval;
}

template <typename T>
std::optional<T> firstPresent(std::optional<T> a, std::optional<T> b) {
  // In the merges this is called with the fresh reading first, so any fresh value beats the one
  // already known.
  return a ? a : b;
}

}  // namespace

// The live facts of one mouse: what the views show now, and what a read returns.
struct MouseDeviceManager::LiveMetricResult {
  std::string id;
  // The device and driver this read used. applyLiveMetrics drops the result when either has
  // changed by the time it comes back.
  platform::hid::DeviceRef device;
  DriverPointer driver;
  // None means unknown. False makes readLiveMetrics clear the live facts.
  std::optional<bool> isConnected;
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::optional<std::int64_t> pollingRateHz;
  std::optional<std::string> modelName;
  std::vector<std::int64_t> dpiOptions;
  bool canChangePollingRate = false;
  std::vector<MouseLightingZone> lightingZones;
};

// A read to make: the facts known so far (kept where the read brings nothing new),
// the fields to ask for, and the support level that decides write permission.
struct MouseDeviceManager::LiveMetricRequest {
  // A copy of the published record's values, taken on the main queue.
  LiveMetricResult known;
  MouseDriverMetricFields fields;
  DeviceSupportLevel supportLevel = DeviceSupportLevel::basic;
};

void MouseDeviceManager::setLiveUpdateDeviceID(const std::optional<std::string>& id) {
  // Returning on an unchanged ID avoids re-arming the timer and an extra read.
  if (id == devicePageUpdateDeviceID_) return;
  devicePageUpdateDeviceID_ = id;
  scheduleRefreshTimer();
  // Reads at once so the newly shown mouse does not wait a full interval for its facts.
  if (id) refreshLiveMetrics();
}

void MouseDeviceManager::setDevicePageUpdatesEnabled(bool enabled) {
  if (enabled == devicePageUpdatesEnabled_) return;
  devicePageUpdatesEnabled_ = enabled;
  scheduleRefreshTimer();
  if (enabled && devicePageUpdateDeviceID_) refreshLiveMetrics();
}

void MouseDeviceManager::setMenuBarUpdateDeviceIDs(const std::set<std::string>& ids) {
  if (ids == menuBarUpdateDeviceIDs_) return;
  menuBarUpdateDeviceIDs_ = ids;
  scheduleRefreshTimer();
  if (!ids.empty()) refreshLiveMetrics();
}

void MouseDeviceManager::clearUpdateError() {
  updateError = std::nullopt;
}

std::optional<double> MouseDeviceManager::liveRefreshInterval() const {
  // Any menu bar ID, or an enabled device page with an ID, needs the one-second tick. Otherwise
  // the timer is stopped.
  if ((devicePageUpdatesEnabled_ && devicePageUpdateDeviceID_) || !menuBarUpdateDeviceIDs_.empty())
    return kLiveRefreshInterval;
  return std::nullopt;
}

std::set<std::string> MouseDeviceManager::liveMetricDeviceIDs() const {
  std::set<std::string> ids;
  // IDs of mice the user no longer manages are ignored even if a view still names them.
  for (const auto& id : menuBarUpdateDeviceIDs_)
    if (managedDeviceIDs->contains(id)) ids.insert(id);
  if (devicePageUpdatesEnabled_ && devicePageUpdateDeviceID_ &&
      managedDeviceIDs->contains(*devicePageUpdateDeviceID_))
    ids.insert(*devicePageUpdateDeviceID_);
  return ids;
}

MouseDriverMetricFields MouseDeviceManager::liveMetricFields(const std::string& id) const {
  // The device page asks for every field. A menu bar mouse gets connection plus the facts it
  // shows.
  if (devicePageUpdatesEnabled_ && devicePageUpdateDeviceID_ == id)
    return MouseDriverMetricFields::all;
  MouseDriverMetricFields fields = MouseDriverMetricFields::connection;
  std::set<MenuBarDeviceInfoField> visible(kAllMenuBarDeviceInfoFields.begin(),
                                           kAllMenuBarDeviceInfoFields.end());
  // A mouse with no stored entry shows every fact, matching isMenuBarInfoFieldVisible.
  if (const auto entry = menuBarDeviceInfoFields->find(id); entry != menuBarDeviceInfoFields->end())
    visible = entry->second;
  for (const auto field : visible) {
    switch (field) {
      case MenuBarDeviceInfoField::name:
        fields.insert(MouseDriverMetricFields::name);
        break;
      case MenuBarDeviceInfoField::battery:
        fields.insert(MouseDriverMetricFields::battery);
        break;
      case MenuBarDeviceInfoField::dpi:
        fields.insert(MouseDriverMetricFields::dpi);
        break;
      case MenuBarDeviceInfoField::pollingRate:
        fields.insert(MouseDriverMetricFields::pollingRate);
        break;
    }
  }
  return fields;
}

void MouseDeviceManager::scheduleRefreshTimer() {
  // Cancelling first keeps a single timer chain running. Without it, each call would start another
  // repeating chain.
  if (refreshTimer_) refreshTimer_->cancel();
  refreshTimer_.reset();
  if (const auto interval = liveRefreshInterval()) armRefreshTimer(*interval);
}

void MouseDeviceManager::armRefreshTimer(double interval) {
  // A repeating timer: each tick arms the next before it starts a batch.
  std::weak_ptr<MouseDeviceManager> weakSelf = weak_from_this();
  const auto delay =
      std::chrono::duration_cast<TaskQueue::Delay>(std::chrono::duration<double>(interval));
  // The weak capture lets the manager be destroyed while a tick is pending; the tick then does
  // nothing.
  refreshTimer_ = mainQueue_->asyncAfter(delay, [weakSelf, interval] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->armRefreshTimer(interval);
    self->refreshLiveMetrics();
  });
}

void MouseDeviceManager::refreshLiveMetrics() {
  // Only one batch is in flight at a time. A tick during a batch is skipped, and applyLiveMetrics
  // clears the flag.
  if (liveRefreshInProgress_) return;
  const auto ids = liveMetricDeviceIDs();
  std::vector<LiveMetricRequest> requests;
  for (const auto& record : connectedDevices.get()) {
    if (!ids.contains(record.id)) continue;
    const auto device = hidDevicesByID_.find(record.id);
    // A record without a HID device has nothing to read.
    if (device == hidDevicesByID_.end()) continue;
    requests.push_back(LiveMetricRequest{
        LiveMetricResult{record.id, device->second, boundDriver(record.id), record.isConnected,
                         record.batteryPercent, record.dpi, record.pollingRateHz, record.modelName,
                         record.dpiOptions, record.canChangePollingRate, record.lightingZones},
        liveMetricFields(record.id), record.supportLevel});
  }
  // The flag is set only once work is queued; only applyLiveMetrics clears it, so setting it with
  // nothing queued would stop every later refresh.
  if (requests.empty()) return;
  liveRefreshInProgress_ = true;

  // The queued work holds the manager weakly and never touches its main-queue state.
  std::weak_ptr<MouseDeviceManager> weakSelf = weak_from_this();
  // The requests hold drivers and devices; they travel back with the results so
  // that the last reference to an unplugged mouse is let go on the main queue.
  metricsQueue_->async([weakSelf, requests = std::move(requests),
                        schedules = genericMetricSchedules_, mainQueue = mainQueue_,
                        clock = &clock_]() mutable {
    std::vector<LiveMetricResult> results;
    // When the manager is gone, nothing is read, and the reply finds no manager to apply to.
    if (!weakSelf.expired()) results = readLiveMetrics(requests, *schedules, *clock);
    mainQueue->async([weakSelf, results = std::move(results), requests = std::move(requests)] {
      if (auto self = weakSelf.lock()) self->applyLiveMetrics(results);
    });
  });
}

std::vector<MouseDeviceManager::LiveMetricResult> MouseDeviceManager::readLiveMetrics(
    const std::vector<LiveMetricRequest>& list, ScheduleMap& schedules, const Clock& clock) {
  std::vector<LiveMetricResult> results;
  results.reserve(list.size());
  for (const auto& request : list) {
    const auto fields = request.fields;
    const LiveMetricResult& known = request.known;
    const auto& driver = known.driver;
    std::optional<MouseDriverMetrics> metrics;
    // A bound driver is asked only for the requested fields. Without a driver, metrics stays empty
    // and the generic HID reads below may run.
    if (driver) metrics = driver->readMetrics(fields);

    const Uptime now = clock.uptime();
    // An ID never seen starts with an empty schedule, so both its reads are due at once.
    auto schedule = schedules.contains(known.id) ? schedules[known.id] : GenericMetricSchedule{};
    const bool batteryDue = !driver && fields.contains(MouseDriverMetricFields::battery) &&
                            isDue(schedule.lastBatteryAttempt, now, kGenericBatteryInterval);
    const Uptime dpiInterval =
        known.dpi ? Uptime(kGenericDPIIntervalKnown) : Uptime(kGenericDPIIntervalUnknown);
    const bool dpiDue = !driver && fields.contains(MouseDriverMetricFields::dpi) &&
                        isDue(schedule.lastDPIAttempt, now, dpiInterval);
    // The attempt is stamped whether or not the read returns a value, so a mouse with no battery
    // reading is not retried before the interval passes.
    if (batteryDue) schedule.lastBatteryAttempt = now;
    if (dpiDue) schedule.lastDPIAttempt = now;
    // Schedules are kept only for driverless mice, since no generic read runs for the others.
    if (!driver) schedules[known.id] = schedule;
    const auto hidBattery = batteryDue ? mouse_hid::batteryPercent(*known.device) : std::nullopt;
    const auto hidDPI = dpiDue ? mouse_hid::dpi(*known.device) : std::nullopt;

    const MouseDriverMetrics read = metrics.value_or(MouseDriverMetrics{});
    LiveMetricResult result = known;
    if (fields.contains(MouseDriverMetricFields::connection))
      result.isConnected = firstPresent(read.isConnected, known.isConnected);
    // The order is driver, then HID, then the known value. For example, with no driver value, HID
    // 80 and known 75, the result is 80; when HID is not due, 75 stays.
    if (fields.contains(MouseDriverMetricFields::battery))
      result.batteryPercent =
          firstPresent(firstPresent(read.batteryPercent, hidBattery), known.batteryPercent);
    if (fields.contains(MouseDriverMetricFields::dpi))
      result.dpi = firstPresent(firstPresent(read.dpi, hidDPI), known.dpi);
    if (fields.contains(MouseDriverMetricFields::pollingRate))
      result.pollingRateHz = firstPresent(read.pollingRateHz, known.pollingRateHz);
    if (fields.contains(MouseDriverMetricFields::name))
      result.modelName = firstPresent(read.deviceName, known.modelName);
    // Lists are replaced only when the driver returns them; otherwise the known lists stay.
    if (fields.contains(MouseDriverMetricFields::capabilities) && read.dpiOptions)
      result.dpiOptions = *read.dpiOptions;
    if (fields.contains(MouseDriverMetricFields::lighting) && read.lightingZones)
      result.lightingZones = *read.lightingZones;
    if (result.isConnected == false) {
      // A mouse known to be away has no live facts; its name stays.
      result.batteryPercent.reset();
      result.dpi.reset();
      result.pollingRateHz.reset();
      result.dpiOptions.clear();
      result.lightingZones.clear();
    }
    // canWriteHardwareSettings is false for a null driver, so the short circuit keeps driver->
    // from running on null.
    result.canChangePollingRate = canWriteHardwareSettings(request.supportLevel, driver) &&
                                  (driver->canChangePollingRate() || known.canChangePollingRate);
    results.push_back(std::move(result));
  }
  return results;
}

void MouseDeviceManager::applyLiveMetrics(const std::vector<LiveMetricResult>& results) {
  // Changes are made on a copy and published once at the end, and only if something differs, so
  // observers see at most one change per batch.
  auto working = connectedDevices.get();
  for (const auto& result : results) {
    const auto device = hidDevicesByID_.find(result.id);
    // A result for a device that was replaced or unplugged meanwhile is dropped.
    if (device == hidDevicesByID_.end() || device->second != result.device) continue;
    if (boundDriver(result.id) != result.driver) continue;  // rebound meanwhile
    std::size_t index = 0;
    while (index < working.size() && working[index].id != result.id) ++index;
    if (index == working.size()) continue;

    // makeDevice consults this remembered state first when the record is rebuilt.
    if (result.isConnected) connectionStates_[result.id] = *result.isConnected;
    working[index] = working[index].updatingMetrics(
        result.batteryPercent, result.dpi, result.pollingRateHz, result.modelName,
        result.dpiOptions, result.canChangePollingRate, result.lightingZones, result.isConnected);
    // Only an existing cache entry is updated; makeDevice is what creates entries.
    if (auto cached = cachedMetrics_.find(result.id); cached != cachedMetrics_.end())
      cached->second = CachedDeviceMetrics{result.batteryPercent, result.dpi, result.dpiOptions,
                                           result.modelName, result.lightingZones};
  }
  if (working != connectedDevices.get()) connectedDevices = std::move(working);
  // The flag is cleared even when nothing changed, letting the next tick start a batch.
  liveRefreshInProgress_ = false;
}

}  // namespace clikora
