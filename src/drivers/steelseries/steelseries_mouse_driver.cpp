/*
 * Drives SteelSeries mice through a SteelSeriesReportChannel. make rejects interfaces that lack a
 * location, a version from 1 to 4 or a large enough output report. Every read first confirms the
 * protocol with a probe, spaced by protocolRetry_. Until the probe answers, reads return empty
 * metrics and no polling rates or DPI changes are offered; on version 4 the probe never runs, so
 * this holds for good. Versions 2 and 3 also read the settings report on an interval. metricsLock_
 * guards the cache and attempt times and is released around channel exchanges. Writes send a value
 * frame and then a save frame inside one channel transaction.
 */
#include "drivers/steelseries/steelseries_mouse_driver.hpp"

#include <algorithm>
#include <utility>

namespace clikora {

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t steelSeriesVendorID = 0x1038;
constexpr std::int64_t vendorDefinedUsagePage = 0xFF00;
// Spacing of protocol probes, passed to protocolRetry_.
constexpr Uptime probeInterval = 5s;
// Settings read interval when version 2 is asked for its DPI.
constexpr Uptime liveDPISettingsInterval = 750ms;
// Settings read interval when only the connection state is asked for.
constexpr Uptime connectionSettingsInterval = 10s;

bool contains(const std::vector<std::int64_t>& list, std::int64_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Construction -----------------------------------------------------------------------

std::shared_ptr<SteelSeriesMouseDriver> SteelSeriesMouseDriver::make(
    platform::hid::DeviceRef device, const MouseDriverConfiguration& configuration, Timing timing) {
  if (!device) return nullptr;
  const auto location = device->numberProperty(platform::hid::keys::locationID);
  if (!location) return nullptr;
  const auto version = configuration.protocolVersion;
  if (!version || *version < 1 || *version > 4) return nullptr;
  const auto reportSize = static_cast<std::int64_t>(steelseries::reportSize(*version));
  const auto maxOutput =
      device->numberProperty(platform::hid::keys::maxOutputReportSize).value_or(0);
  // The interface must take output reports of the frame size less one byte, 31 for version 1; a
  // missing property counts as 0 and fails.
  if (maxOutput < reportSize - 1) return nullptr;
  auto channel = SteelSeriesReportChannel::open(device, timing);
  if (!channel) return nullptr;
  auto driver = std::shared_ptr<SteelSeriesMouseDriver>(new SteelSeriesMouseDriver(
      std::move(channel), *location, *version, configuration, std::move(timing)));
  // Set before the pointer is returned, so no other holder sees them change.
  driver->productID_ = device->numberProperty(platform::hid::keys::productID);
  driver->primaryUsagePage_ = device->numberProperty(platform::hid::keys::primaryUsagePage);
  return driver;
}

SteelSeriesMouseDriver::SteelSeriesMouseDriver(std::unique_ptr<SteelSeriesReportChannel> channel,
                                               std::int64_t locationID,
                                               std::int64_t protocolVersion,
                                               const MouseDriverConfiguration& configuration,
                                               Timing timing)
    : locationID_(locationID),
      protocolVersion_(protocolVersion),
      supportedDPIOptions_(configuration.dpiOptions),
      supportedPollingRateOptions_(configuration.pollingRateOptions),
      dpiStep_(configuration.dpiStep),
      timing_(std::move(timing)),
      channel_(std::move(channel)) {}

// Capabilities and binding -----------------------------------------------------------

std::vector<std::int64_t> SteelSeriesMouseDriver::pollingRateOptions() const {
  std::lock_guard lock(metricsLock_);
  return protocolConfirmed_ ? supportedPollingRateOptions_ : std::vector<std::int64_t>{};
}

bool SteelSeriesMouseDriver::canChangeDPI() const {
  std::lock_guard lock(metricsLock_);
  return protocolConfirmed_ && steelseries::hasDPIEncoding(protocolVersion_, dpiStep_) &&
         !supportedDPIOptions_.empty();
}

std::int64_t SteelSeriesMouseDriver::bindingScore(const MouseDeviceTarget& target) const {
  // The product IDs are compared as optionals, so two missing IDs also count as the same mouse.
  const bool sameMouse = target.locationID && *target.locationID == locationID_ &&
                         target.vendorID && *target.vendorID == steelSeriesVendorID &&
                         target.productID == productID_;
  // The same mouse on a vendor-defined usage page scores 110, above the exact device (100); the
  // same mouse otherwise scores 90.
  if (sameMouse && primaryUsagePage_ && *primaryUsagePage_ >= vendorDefinedUsagePage) return 110;
  if (represents(target.device)) return 100;
  if (sameMouse) return 90;
  return 0;
}

// Probe and settings -------------------------------------------------------------------

bool SteelSeriesMouseDriver::confirmProtocol(Uptime now) {
  {
    std::lock_guard lock(metricsLock_);
    // No probe once confirmed or on version 4. The attempt time is stored under the lock before
    // probing, so a concurrent reader does not probe too.
    const bool due = !protocolConfirmed_ && protocolVersion_ < 4 &&
                     protocolRetry_.shouldAttempt(lastProtocolAttempt_, probeInterval, now);
    if (!due) return protocolConfirmed_;
    lastProtocolAttempt_ = now;
  }
  // Any reply of 2 or 3 bytes is an answer; its content is not examined. The
  // protocol gives nothing better to match: the probe's reply carries no command
  // echo, so an unrelated report of that size would pass as well.
  const bool answered = channel_
                            ->request(steelseries::probeCommand(protocolVersion_),
                                      steelseries::reportSize(protocolVersion_), 2, 3)
                            .has_value();
  // Failures are timed from the end of the exchange.
  const Uptime end = timing_.now();
  std::lock_guard lock(metricsLock_);
  if (answered) {
    protocolConfirmed_ = true;
    protocolRetry_.recordSuccess();
  } else {
    protocolRetry_.recordFailure(end);
  }
  return answered;
}

std::optional<steelseries::Settings> SteelSeriesMouseDriver::readSettings() {
  if (protocolVersion_ != 2 && protocolVersion_ != 3) return std::nullopt;
  // requestSettings uses the unlocked request, so every caller holds a transaction: this one here,
  // and setDPI its own.
  const auto transaction = channel_->beginTransaction();
  return requestSettings();
}

std::optional<steelseries::Settings> SteelSeriesMouseDriver::requestSettings() {
  const auto reply = channel_->requestUnlocked(steelseries::settingsCommand(protocolVersion_), 64,
                                               32, std::nullopt);
  if (!reply) return std::nullopt;
  return steelseries::decodeSettings(protocolVersion_, *reply, dpiStep_);
}

// Reads --------------------------------------------------------------------------------

MouseDriverMetrics SteelSeriesMouseDriver::readMetrics(MouseDriverMetricFields fields) {
  using Fields = MouseDriverMetricFields;
  const auto asked = [&](MouseDriverMetricFields field) { return fields.contains(field); };
  // With no device field asked for, it returns at once without probing.
  if (!asked(Fields::connection) && !asked(Fields::dpi) && !asked(Fields::pollingRate) &&
      !asked(Fields::capabilities))
    return {};
  const Uptime now = timing_.now();
  if (!confirmProtocol(now)) return {};

  // Version 2 asked for DPI uses 750 ms; otherwise a connection request on version 2 or 3 uses 10
  // s. Version 3 asked only for DPI, and version 1, never read settings.
  std::optional<Uptime> interval;
  if (protocolVersion_ == 2 || protocolVersion_ == 3) {
    if (asked(Fields::dpi) && protocolVersion_ == 2) {
      interval = liveDPISettingsInterval;
    } else if (asked(Fields::connection)) {
      interval = connectionSettingsInterval;
    }
  }
  bool due = false;
  if (interval) {
    std::lock_guard lock(metricsLock_);
    due = settingsRetry_.shouldAttempt(lastSettingsAttempt_, *interval, now);
    // Claimed under the lock before the read, which then runs without it.
    if (due) lastSettingsAttempt_ = now;
  }
  const auto settings = due ? readSettings() : std::nullopt;

  const Uptime end = timing_.now();
  std::optional<std::int64_t> dpi;
  std::optional<std::int64_t> rate;
  {
    std::lock_guard lock(metricsLock_);
    // The retry state changes only when a read was attempted in this call.
    if (due) {
      if (settings) {
        settingsRetry_.recordSuccess();
      } else {
        settingsRetry_.recordFailure(end);
      }
    }
    if (settings) {
      // The stored stage is the one a later setDPI writes to; the DPI is replaced only when
      // decoded, which happens on version 2.
      activeDPIStage_ = settings->activeStage;
      if (settings->dpi) cachedDPI_ = settings->dpi;
    }
    dpi = cachedDPI_;
    rate = cachedPollingRate_;
  }

  MouseDriverMetrics metrics;
  if (asked(Fields::connection)) {
    if (protocolVersion_ == 2 || protocolVersion_ == 3) {
      // On these versions the connection is shown only by a settings read made and answered in
      // this call. Between reads isConnected stays unset, not false.
      if (due && settings) metrics.isConnected = true;
    } else {
      // Version 1 counts as connected once the probe has answered.
      metrics.isConnected = true;
    }
  }
  // Cached values, possibly from an earlier read or write.
  if (asked(Fields::dpi)) metrics.dpi = dpi;
  if (asked(Fields::pollingRate)) metrics.pollingRateHz = rate;
  if (asked(Fields::capabilities)) metrics.dpiOptions = supportedDPIOptions_;
  return metrics;
}

// Writes -------------------------------------------------------------------------------

bool SteelSeriesMouseDriver::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) {
  // The DPI must be both in the caller's list and in the configured options.
  if (!canChangeDPI() || !contains(options, dpi) || !contains(supportedDPIOptions_, dpi))
    return false;
  std::int64_t stage = 0;
  {
    std::lock_guard lock(metricsLock_);
    // The stage is copied under the lock; the frame is built and sent without it.
    stage = activeDPIStage_;
  }
  const auto frame =
      steelseries::dpiFrame(protocolVersion_, dpi, stage, dpiStep_, supportedDPIOptions_);
  if (!frame) return false;

  const auto transaction = channel_->beginTransaction();
  // A failed send returns false without touching the cache, though the mouse may already have
  // taken the first frame.
  if (!channel_->send(*frame)) return false;
  if (!channel_->send(steelseries::saveFrame(protocolVersion_))) return false;
  // Versions 1 and 3 never confirm a change: for them success only means that
  // both frames were sent. Version 2 reports its DPI: the write counts only when
  // the mouse shows it.
  if (protocolVersion_ == 2) {
    const auto settings = requestSettings();
    // A missing decoded DPI fails as well as a different one.
    if (!settings || settings->dpi != dpi) return false;
  }
  const Uptime now = timing_.now();
  std::lock_guard lock(metricsLock_);
  cachedDPI_ = dpi;
  // A successful write counts as a fresh settings read: it restarts the interval and records a
  // success.
  lastSettingsAttempt_ = now;
  settingsRetry_.recordSuccess();
  return true;
}

bool SteelSeriesMouseDriver::setPollingRate(std::int64_t hz) {
  // The rate must be among the configured options.
  if (!canChangePollingRate() || !contains(supportedPollingRateOptions_, hz)) return false;
  const auto frame = steelseries::pollingRateFrame(protocolVersion_, hz);
  if (!frame) return false;
  {
    // The transaction ends before metricsLock_ is taken.
    const auto transaction = channel_->beginTransaction();
    if (!channel_->send(*frame)) return false;
    if (!channel_->send(steelseries::saveFrame(protocolVersion_))) return false;
  }
  // No version reads its rate back: success only means that both frames were sent.
  std::lock_guard lock(metricsLock_);
  // The cache holds the rate as sent.
  cachedPollingRate_ = hz;
  return true;
}

}  // namespace clikora
