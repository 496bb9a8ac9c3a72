/*
 * Tracks one target mouse over an interface it only holds weakly, caching each metric it has read.
 * readMetrics picks the fields whose per-field interval has passed, waits out a growing back-off
 * after failed reads, runs one interface read under withTarget and merges the answers into the
 * caches under metricsMutex_. When nothing is due, callers get cached values. The setters check
 * the cached capabilities first, write through withTarget, then update the cache and end any
 * back-off. When a different slot identity answers, everything cached about the old mouse is
 * dropped.
 */
#include "drivers/logitech/logitech_hidpp_session.hpp"

#include <algorithm>
#include <chrono>

#include "drivers/logitech/hidpp_lighting.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Name, capabilities and lighting use their intervals only until resolved; DPI is re-read most
// often.
constexpr Uptime kBatteryInterval = seconds(60);
constexpr Uptime kDPIInterval = milliseconds(750);
constexpr Uptime kPollingRateInterval = seconds(60);
constexpr Uptime kNameInterval = seconds(60);
constexpr Uptime kCapabilitiesInterval = seconds(60);
constexpr Uptime kLightingInterval = seconds(60);
constexpr Uptime kConnectionInterval = seconds(10);
constexpr int kMaxFailureCount = 5;

// 5, 10, 20, 40 s after the first failures in a row, then 60 s.
Uptime backOff(int failureCount) {
  const std::int64_t secondsToWait = std::min<std::int64_t>(5LL << (failureCount - 1), 60);
  return seconds(secondsToWait);
}

}  // namespace

// The clock is taken once, so timing still works after the interface is gone.
LogitechHIDPPSession::LogitechHIDPPSession(const std::shared_ptr<LogitechHIDPPInterface>& interface,
                                           MouseDeviceTarget target)
    : interface_(interface), target_(std::move(target)), clock_(interface->clock()) {}

// The live interface's location is preferred; once it is gone, the target's is used, or 0.
std::int64_t LogitechHIDPPSession::locationID() const {
  if (const auto interface = interface_.lock()) return interface->locationID();
  return target_.locationID.value_or(0);
}

std::string LogitechHIDPPSession::sessionKey() const {
  return driverID() + "|" + std::to_string(locationID()) + "|" + target_.identifier;
}

// A null device never matches, even when the target's device is null.
bool LogitechHIDPPSession::represents(const platform::hid::DeviceRef& device) const {
  return device && device == target_.device;
}

std::vector<std::int64_t> LogitechHIDPPSession::pollingRateOptions() const {
  std::lock_guard lock(metricsMutex_);
  return cachedPollingRateOptions_;
}

bool LogitechHIDPPSession::canChangeDPI() const {
  std::lock_guard lock(metricsMutex_);
  return !cachedDPIOptions_.empty();
}

bool LogitechHIDPPSession::canChangeLighting() const {
  std::lock_guard lock(metricsMutex_);
  return !cachedLightingZones_.empty();
}

// Never attempted means due: last at 10 s with a 60 s interval is due from 70 s on.
bool LogitechHIDPPSession::isDue(std::optional<Uptime> last, Uptime interval, Uptime now) {
  return !last || now - *last >= interval;
}

MouseDriverMetrics LogitechHIDPPSession::readMetrics(MouseDriverMetricFields fields) {
  const auto interface = interface_.lock();
  if (!interface) {
    MouseDriverMetrics gone;
    gone.isConnected = false;
    return gone;
  }
  const Uptime now = clock_->uptime();

  MouseDriverMetricFields due;
  {
    std::lock_guard lock(metricsMutex_);
    // During back-off nothing is due, so the cache is returned.
    if (!metricsRetryAfter_ || now >= *metricsRetryAfter_) {
      const auto consider = [&](MouseDriverMetricFields field, bool condition, Uptime interval,
                                std::optional<Uptime>& last) {
        if (!fields.contains(field) || !condition || !isDue(last, interval, now)) return;
        due.insert(field);
        // Stamped when chosen, before the read, so a failed read also waits a full interval.
        last = now;
      };
      consider(MouseDriverMetricFields::battery, true, kBatteryInterval, lastBatteryAttempt_);
      consider(MouseDriverMetricFields::dpi, true, kDPIInterval, lastDPIAttempt_);
      consider(MouseDriverMetricFields::pollingRate, true, kPollingRateInterval,
               lastPollingRateAttempt_);
      consider(MouseDriverMetricFields::name, !cachedDeviceName_, kNameInterval, lastNameAttempt_);
      consider(MouseDriverMetricFields::capabilities, !capabilitiesResolved_, kCapabilitiesInterval,
               lastCapabilitiesAttempt_);
      consider(MouseDriverMetricFields::lighting, !lightingResolved_, kLightingInterval,
               lastLightingAttempt_);
      // A bare connection probe, only when nothing else is due.
      if (due.isEmpty() && fields.contains(MouseDriverMetricFields::connection) &&
          isDue(lastTransportAttempt_, kConnectionInterval, now))
        due.insert(MouseDriverMetricFields::connection);
      // Any read postpones the bare connection probe, since a real read shows the connection too.
      if (!due.isEmpty()) lastTransportAttempt_ = now;
    }
    if (due.isEmpty()) {
      // A mouse that stopped answering stays away until it answers again.
      const std::optional<bool> away =
          fields.contains(MouseDriverMetricFields::connection) && lastReadFailed_
              ? std::optional<bool>(false)
              : std::nullopt;
      return cachedMetricsLocked(fields, away);
    }
  }

  MouseDriverMetrics read;
  std::vector<std::int64_t> rateOptions;
  bool answered = false;
  std::optional<LogitechHIDPPInterface::SlotIdentity> slot;
  interface->withTarget(target_, [&] {
    const auto answeredBefore = interface->answeredCallCount();
    const auto attemptedBefore = interface->attemptedCallCount();
    read = interface->readMetrics(due);
    rateOptions = interface->pollingRateOptions();
    // Only an answer to this read counts, never what the interface has cached; a
    // read that needed no request at all rests on an index validated moments ago.
    answered = interface->answeredCallCount() != answeredBefore ||
               (interface->attemptedCallCount() == attemptedBefore && read.isConnected == true);
    slot = interface->targetSlot();
  });
  const Uptime done = clock_->uptime();

  std::lock_guard lock(metricsMutex_);
  // Another mouse answers where this one was: nothing cached is its.
  if (slot && slot_ && *slot != *slot_) forgetMouseLocked();
  if (slot) slot_ = slot;
  const bool succeeded = answered && read.isConnected == true;
  // Only values present in this read overwrite the cache; absent ones keep their last value.
  if (read.batteryPercent) cachedBatteryPercent_ = read.batteryPercent;
  if (read.dpi) cachedDPI_ = read.dpi;
  if (read.pollingRateHz) cachedPollingRate_ = read.pollingRateHz;
  if (read.deviceName) cachedDeviceName_ = read.deviceName;
  if (read.dpiOptions && !read.dpiOptions->empty()) cachedDPIOptions_ = *read.dpiOptions;
  if (!rateOptions.empty()) cachedPollingRateOptions_ = rateOptions;
  if (read.lightingZones && !read.lightingZones->empty())
    cachedLightingZones_ = *read.lightingZones;
  // Once resolved, capabilities are never due again, even if the DPI options came back empty.
  if (due.contains(MouseDriverMetricFields::capabilities) &&
      (read.dpiOptions || !rateOptions.empty()))
    capabilitiesResolved_ = true;
  if (due.contains(MouseDriverMetricFields::lighting) && read.lightingZones)
    lightingResolved_ = true;
  lastReadFailed_ = !succeeded;
  if (succeeded) {
    metricsFailureCount_ = 0;
    metricsRetryAfter_.reset();
  } else {
    // Capped at 5 to hold the back-off at 60 s.
    metricsFailureCount_ = std::min(metricsFailureCount_ + 1, kMaxFailureCount);
    // Counted from the end of the read, so a slow read does not shorten the wait.
    metricsRetryAfter_ = done + backOff(metricsFailureCount_);
  }
  std::optional<bool> connected;
  if (fields.contains(MouseDriverMetricFields::connection)) connected = succeeded;
  return cachedMetricsLocked(fields, connected);
}

// Caller holds metricsMutex_. The failure count, retry time, transport timestamp and last-read
// flag are kept.
void LogitechHIDPPSession::forgetMouseLocked() {
  cachedBatteryPercent_.reset();
  cachedDPI_.reset();
  cachedPollingRate_.reset();
  cachedDeviceName_.reset();
  cachedDPIOptions_.clear();
  cachedPollingRateOptions_.clear();
  cachedLightingZones_.clear();
  capabilitiesResolved_ = false;
  lightingResolved_ = false;
  lastBatteryAttempt_.reset();
  lastDPIAttempt_.reset();
  lastPollingRateAttempt_.reset();
  lastNameAttempt_.reset();
  lastCapabilitiesAttempt_.reset();
  lastLightingAttempt_.reset();
}

// DPI options and lighting zones are reported only when non-empty, so an empty cache reads as
// absent.
MouseDriverMetrics LogitechHIDPPSession::cachedMetricsLocked(
    MouseDriverMetricFields fields, std::optional<bool> isConnected) const {
  MouseDriverMetrics metrics;
  metrics.isConnected = isConnected;
  if (fields.contains(MouseDriverMetricFields::battery))
    metrics.batteryPercent = cachedBatteryPercent_;
  if (fields.contains(MouseDriverMetricFields::dpi)) metrics.dpi = cachedDPI_;
  if (fields.contains(MouseDriverMetricFields::pollingRate))
    metrics.pollingRateHz = cachedPollingRate_;
  if (fields.contains(MouseDriverMetricFields::name)) metrics.deviceName = cachedDeviceName_;
  if (fields.contains(MouseDriverMetricFields::capabilities) && !cachedDPIOptions_.empty())
    metrics.dpiOptions = cachedDPIOptions_;
  if (fields.contains(MouseDriverMetricFields::lighting) && !cachedLightingZones_.empty())
    metrics.lightingZones = cachedLightingZones_;
  return metrics;
}

// A write the mouse accepted ends any back-off at once.
void LogitechHIDPPSession::writeSucceededLocked() {
  metricsFailureCount_ = 0;
  metricsRetryAfter_.reset();
}

// The given options replace the cached ones, and stamping the DPI attempt keeps the next read from
// overwriting the new value for 750 ms.
bool LogitechHIDPPSession::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) {
  const auto interface = interface_.lock();
  if (!interface || !canChangeDPI()) return false;
  const bool ok = interface->withTarget(target_, [&] { return interface->setDPI(dpi, options); });
  if (!ok) return false;
  std::lock_guard lock(metricsMutex_);
  cachedDPI_ = dpi;
  cachedDPIOptions_ = options;
  lastDPIAttempt_ = clock_->uptime();
  writeSucceededLocked();
  return true;
}

bool LogitechHIDPPSession::setPollingRate(std::int64_t hz) {
  const auto interface = interface_.lock();
  if (!interface) return false;
  const auto options = pollingRateOptions();
  // hz must be one of the cached rate options.
  if (std::find(options.begin(), options.end(), hz) == options.end()) return false;
  const bool ok = interface->withTarget(target_, [&] { return interface->setPollingRate(hz); });
  if (!ok) return false;
  std::lock_guard lock(metricsMutex_);
  cachedPollingRate_ = hz;
  lastPollingRateAttempt_ = clock_->uptime();
  writeSucceededLocked();
  return true;
}

MouseLightingZone LogitechHIDPPSession::writtenLightingZone(const MouseLightingZone& zone) const {
  return hidpp::writtenZone(zone);
}

bool LogitechHIDPPSession::setLighting(const MouseLightingZone& zone) {
  const auto interface = interface_.lock();
  if (!interface || !canChangeLighting()) return false;
  const bool ok = interface->withTarget(target_, [&] { return interface->setLighting(zone); });
  if (!ok) return false;
  std::lock_guard lock(metricsMutex_);
  const auto cached = std::find_if(cachedLightingZones_.begin(), cachedLightingZones_.end(),
                                   [&](const MouseLightingZone& z) { return z.id == zone.id; });
  // An ID not in the cache still counts as a success; only cached zones are updated.
  if (cached != cachedLightingZones_.end()) *cached = writtenLightingZone(zone);
  lastLightingAttempt_ = clock_->uptime();
  writeSucceededLocked();
  return true;
}

}  // namespace clikora
