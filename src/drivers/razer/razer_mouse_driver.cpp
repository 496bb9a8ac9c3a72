/*
 * Drives a Razer mouse over HID feature reports. Each request is sent, its reply is read back
 * after a pause, and the pair is retried until the reply is accepted. readMetrics plans which
 * metrics to ask for against per-metric intervals and back-off while holding metricsLock_, talks
 * to the device without that lock, then merges the replies into the caches and answers from them.
 * The writes update the same caches and back-off states. reportLock_ keeps one exchange on the
 * device at a time, and metricsLock_ guards the cached values and retry states.
 */
#include "drivers/razer/razer_mouse_driver.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "devices/mouse_device_driver_factory.hpp"

namespace clikora {

using namespace std::chrono_literals;
using platform::hid::ReportType;
using platform::hid::Status;

namespace {

// A target must carry this vendor id to get a binding score of 90.
constexpr std::int64_t razerVendorID = 0x1532;
constexpr int maxAttempts = 5;
constexpr auto retryDelay = 10ms;  // after a reply that was not accepted

// The minimum spacing between attempts of each metric, given to shouldAttempt together with that
// metric's retry state.
constexpr Uptime batteryInterval = 60s;
constexpr Uptime dpiInterval = 750ms;
constexpr Uptime pollingRateInterval = 60s;
constexpr Uptime stagesInterval = 5s;
constexpr Uptime connectionInterval = 10s;

// Stores `value` in `cache` with a success, or records a failure at `at`.
void merge(std::optional<std::int64_t> value, std::optional<std::int64_t>& cache,
           RazerMouseDriver::RetryState& retry, Uptime at) {
  // A missing value leaves the previous cached value in place, so callers keep the last good
  // reading while the back-off grows.
  if (value) {
    cache = value;
    retry.recordSuccess();
  } else {
    retry.recordFailure(at);
  }
}

}  // namespace

// Uptime comes from the shared system clock, and pauses really sleep the calling thread.
RazerMouseDriver::Timing RazerMouseDriver::Timing::system() {
  return Timing{[] { return SystemClock::shared().uptime(); },
                [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }};
}

// Construction -----------------------------------------------------------------------

std::shared_ptr<RazerMouseDriver> RazerMouseDriver::make(
    platform::hid::DeviceRef device, const MouseDriverConfiguration& configuration, Timing timing) {
  // Only devices that have a location id and a feature report of exactly razer::reportSize get a
  // driver; any other device gets null.
  if (!device) return nullptr;
  const auto location = device->numberProperty(platform::hid::keys::locationID);
  if (!location) return nullptr;
  const auto featureSize = device->numberProperty(platform::hid::keys::maxFeatureReportSize);
  if (featureSize != static_cast<std::int64_t>(razer::reportSize)) return nullptr;
  const auto productID = device->numberProperty(platform::hid::keys::productID);
  return std::shared_ptr<RazerMouseDriver>(new RazerMouseDriver(
      std::move(device), *location, productID, configuration, std::move(timing)));
}

RazerMouseDriver::RazerMouseDriver(platform::hid::DeviceRef device, std::int64_t locationID,
                                   std::optional<std::int64_t> productID,
                                   const MouseDriverConfiguration& configuration, Timing timing)
    : device_(std::move(device)),
      locationID_(locationID),
      productID_(productID),
      pollingRateOptions_(configuration.pollingRateOptions),
      transactionID_(configuration.transactionID.value_or(
          MouseDeviceDriverFactory::defaultRazerTransactionID)),
      replyDelay_(configuration.replyDelay.value_or(defaultReplyDelay)),
      hasBattery_(!configuration.wiredOnly),
      timing_(std::move(timing)) {}

// Capabilities and binding -----------------------------------------------------------

bool RazerMouseDriver::canChangeDPI() const {
  // DPI can be changed only once stage options are known, either from a stage-table read or from
  // an accepted write.
  std::lock_guard lock(metricsLock_);
  return !cachedDPIOptions_.empty();
}

std::int64_t RazerMouseDriver::bindingScore(const MouseDeviceTarget& target) const {
  // An exact device match scores 100. A target at the same location with this vendor id and the
  // same product id scores 90; the product ids are compared as optionals, so two absent ids match.
  if (represents(target.device)) return 100;
  if (target.locationID && *target.locationID == locationID_ && target.vendorID &&
      *target.vendorID == razerVendorID && target.productID == productID_)
    return 90;
  return 0;
}

// The exchange -----------------------------------------------------------------------

std::optional<razer::Report> RazerMouseDriver::response(razer::Command command,
                                                        std::span<const std::uint8_t> arguments) {
  // Holding reportLock_ across the set and the get keeps another exchange from taking this
  // request's reply.
  std::lock_guard lock(reportLock_);
  const razer::Report request = razer::makeRequest(transactionID_, command, arguments);
  // Up to five tries. A failed get or a reply that acceptsReply rejects waits retryDelay, then the
  // same request is sent again.
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    // A refused send means the interface cannot take requests now (or is gone):
    // sending again would not help.
    if (device_->setReport(ReportType::feature, 0, request) != Status::success) return std::nullopt;
    timing_.pause(replyDelay_);
    const auto reply = device_->getReport(ReportType::feature, 0, razer::reportSize);
    if (reply.status == Status::success && razer::acceptsReply(request, reply.bytes)) {
      razer::Report accepted{};
      std::copy(reply.bytes.begin(), reply.bytes.end(), accepted.begin());
      return accepted;
    }
    timing_.pause(retryDelay);
  }
  return std::nullopt;
}

// Reads --------------------------------------------------------------------------------

MouseDriverMetrics RazerMouseDriver::readMetrics(MouseDriverMetricFields fields) {
  using Fields = MouseDriverMetricFields;
  const Uptime now = timing_.now();

  bool planBattery = false;
  bool planDPI = false;
  bool planPollingRate = false;
  bool planStages = false;
  bool planProbe = false;
  {
    // Plans are made and attempt times stamped under one lock, so a concurrent caller sees the new
    // stamps when it plans.
    std::lock_guard lock(metricsLock_);
    // A wired-only mouse would answer a battery request with 0, which reads as
    // an empty battery: it is never asked.
    planBattery = hasBattery_ && fields.contains(Fields::battery) &&
                  batteryRetry_.shouldAttempt(lastBatteryAttempt_, batteryInterval, now);
    planDPI =
        fields.contains(Fields::dpi) && dpiRetry_.shouldAttempt(lastDPIAttempt_, dpiInterval, now);
    planPollingRate =
        fields.contains(Fields::pollingRate) &&
        pollingRateRetry_.shouldAttempt(lastPollingRateAttempt_, pollingRateInterval, now);
    // The stage table is read only until it has resolved once; after that, DPI reads alone refresh
    // the active value.
    planStages = fields.contains(Fields::capabilities) && !dpiStagesResolved_ &&
                 stagesRetry_.shouldAttempt(lastStagesAttempt_, stagesInterval, now);
    // A connection probe happens only when nothing else is planned, since any other exchange
    // already shows whether the mouse answers.
    planProbe = fields.contains(Fields::connection) && !planBattery && !planDPI &&
                !planPollingRate && !planStages &&
                connectionRetry_.shouldAttempt(lastTransportAttempt_, connectionInterval, now);
    if (planBattery) lastBatteryAttempt_ = now;
    if (planDPI) lastDPIAttempt_ = now;
    if (planPollingRate) lastPollingRateAttempt_ = now;
    if (planStages) lastStagesAttempt_ = now;
    // Every planned exchange stamps lastTransportAttempt_, so probes are spaced from the last real
    // exchange with the device.
    if (planBattery || planDPI || planPollingRate || planStages || planProbe)
      lastTransportAttempt_ = now;
  }
  const bool anyPlanned = planBattery || planDPI || planPollingRate || planStages || planProbe;

  bool answered = false;
  std::optional<std::int64_t> battery;
  std::optional<std::int64_t> dpi;
  std::optional<std::int64_t> rate;
  std::optional<razer::DPIStages> stages;
  // The device is asked without holding metricsLock_, so other callers can read cached values
  // meanwhile. Any accepted reply marks the mouse as having answered.
  if (planBattery) {
    if (const auto reply = response(razer::batteryRead)) {
      answered = true;
      battery = razer::batteryPercent(*reply);
    }
  }
  if (planDPI || planProbe) {
    // One DPI read serves both; a probe's reply only proves that the mouse answered.
    const std::uint8_t argument = 0x00;
    if (const auto reply = response(razer::dpiRead, std::span(&argument, 1))) {
      answered = true;
      if (planDPI) dpi = razer::dpi(*reply);
    }
  }
  if (planPollingRate) {
    if (const auto reply = response(razer::pollingRateRead)) {
      answered = true;
      rate = razer::pollingRate(*reply);
    }
  }
  if (planStages) {
    const std::uint8_t argument = 0x01;
    if (const auto reply = response(razer::stageTableRead, std::span(&argument, 1))) {
      answered = true;
      stages = razer::dpiStages(*reply);
    }
  }

  // Results are merged at the time the exchanges ended, so any new back-off counts from then.
  const Uptime end = timing_.now();
  MouseDriverMetrics metrics;
  std::lock_guard lock(metricsLock_);
  if (planBattery) merge(battery, cachedBatteryPercent_, batteryRetry_, end);
  if (planDPI) merge(dpi, cachedDPI_, dpiRetry_, end);
  if (planPollingRate) merge(rate, cachedPollingRate_, pollingRateRetry_, end);
  if (planStages) {
    // An empty stage list counts as a failure and leaves the table unresolved. When this call's
    // DPI read gave no value, the table's active stage supplies cachedDPI_.
    if (stages && !stages->options.empty()) {
      cachedDPIOptions_ = stages->options;
      dpiStagesResolved_ = true;
      stagesRetry_.recordSuccess();
      if (stages->activeDPI && !dpi) cachedDPI_ = stages->activeDPI;
    } else {
      stagesRetry_.recordFailure(end);
    }
  }
  // Connection back-off changes only when an exchange was actually planned; an answer to any of
  // them resets it.
  if (fields.contains(Fields::connection) && anyPlanned) {
    if (answered) {
      connectionRetry_.recordSuccess();
    } else {
      connectionRetry_.recordFailure(end);
    }
  }
  // isConnected is set only when this call reached the mouse; otherwise it is left untouched.
  if (fields.contains(Fields::connection) && answered) metrics.isConnected = true;
  // Answers come from the caches, so a skipped or failed read reports the last good value.
  if (fields.contains(Fields::battery)) metrics.batteryPercent = cachedBatteryPercent_;
  if (fields.contains(Fields::dpi)) metrics.dpi = cachedDPI_;
  if (fields.contains(Fields::pollingRate)) metrics.pollingRateHz = cachedPollingRate_;
  if (fields.contains(Fields::capabilities) && !cachedDPIOptions_.empty())
    metrics.dpiOptions = cachedDPIOptions_;
  return metrics;
}

// Writes -------------------------------------------------------------------------------

bool RazerMouseDriver::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) {
  // The arguments are built from the requested value and the options; when none can be built, no
  // request is sent.
  const auto arguments = razer::stageTableArguments(dpi, options);
  if (!arguments) return false;
  // An accepted reply counts as success. The caches take the new value and options, the stage
  // table counts as resolved, the DPI, stage and connection back-offs reset, and the DPI and
  // transport attempt times are stamped as if a read had just happened.
  if (!response(razer::stageTableWrite, *arguments)) return false;
  const Uptime now = timing_.now();
  std::lock_guard lock(metricsLock_);
  cachedDPI_ = dpi;
  cachedDPIOptions_ = options;
  lastDPIAttempt_ = now;
  dpiStagesResolved_ = true;
  dpiRetry_.recordSuccess();
  stagesRetry_.recordSuccess();
  connectionRetry_.recordSuccess();
  lastTransportAttempt_ = now;
  return true;
}

bool RazerMouseDriver::setPollingRate(std::int64_t hz) {
  // A rate that has no code fails without touching the device.
  const auto code = razer::pollingRateValue(hz);
  if (!code) return false;
  if (!response(razer::pollingRateWrite, std::span(&*code, 1))) return false;
  const Uptime now = timing_.now();
  std::lock_guard lock(metricsLock_);
  // After an accepted write, the cache, the attempt stamps and the back-offs are updated as after
  // a successful polling-rate read.
  cachedPollingRate_ = hz;
  lastPollingRateAttempt_ = now;
  pollingRateRetry_.recordSuccess();
  connectionRetry_.recordSuccess();
  lastTransportAttempt_ = now;
  return true;
}

}  // namespace clikora
