#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "devices/metric_retry_state.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/razer/razer_report.hpp"
#include "platform/hid.hpp"

namespace clikora {

// The driver for Razer mice on their USB vendor interface: reads battery, DPI, the
// DPI stage table and the polling rate, and writes the stage table and the polling
// rate, through 90-byte feature-report exchanges. Every metric is cached and read
// again only when its interval has passed since the last attempt; after a failure a
// back-off of 5, 10, 20, 40 and then 60 s replaces the interval until a success.
// Reads and writes block (pauses and report round trips) and belong on the device
// metrics queue; capabilities may be read from any thread.
class RazerMouseDriver final : public MouseDeviceDriver {
 public:
  using RetryState = MetricRetryState;

  // Where the driver takes the time and how it pauses between reports.
  struct Timing {
    std::function<Uptime()> now;
    std::function<void(std::chrono::nanoseconds)> pause;
    // The monotonic system clock and real sleeps.
    static Timing system();
  };

  // The wait between sending a request and fetching its reply for a model the
  // catalog gives none.
  static constexpr std::chrono::milliseconds defaultReplyDelay{31};

  // Builds the driver for a vendor interface, or null when the interface has no
  // "LocationID" or does not report a feature report size of exactly 90. Takes
  // the model's polling rates, transaction id (0xFF when none), reply wait and
  // whether it is wired only (then its battery is never asked for).
  static std::shared_ptr<RazerMouseDriver> make(platform::hid::DeviceRef device,
                                                const MouseDriverConfiguration& configuration,
                                                Timing timing = Timing::system());

  // MouseDeviceDriver
  [[nodiscard]] std::string driverID() const override { return "razer-vendor-90"; }
  [[nodiscard]] std::int64_t locationID() const override { return locationID_; }
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions() const override {
    return pollingRateOptions_;
  }
  [[nodiscard]] bool canChangeDPI() const override;
  [[nodiscard]] bool canChangePollingRate() const override { return !pollingRateOptions_.empty(); }
  [[nodiscard]] bool reportsConnectionState() const override { return true; }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device == device_;
  }
  [[nodiscard]] std::int64_t bindingScore(const MouseDeviceTarget& target) const override;
  using MouseDeviceDriver::readMetrics;
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override;
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) override;
  bool setPollingRate(std::int64_t hz) override;

  [[nodiscard]] std::uint8_t transactionID() const { return transactionID_; }

 private:
  RazerMouseDriver(platform::hid::DeviceRef device, std::int64_t locationID,
                   std::optional<std::int64_t> productID,
                   const MouseDriverConfiguration& configuration, Timing timing);

  // One request/reply exchange: up to five attempts; the accepted reply or none.
  std::optional<razer::Report> response(razer::Command command,
                                        std::span<const std::uint8_t> arguments = {});

  const platform::hid::DeviceRef device_;
  const std::int64_t locationID_;
  const std::optional<std::int64_t> productID_;
  const std::vector<std::int64_t> pollingRateOptions_;
  const std::uint8_t transactionID_;
  const std::chrono::milliseconds replyDelay_;
  const bool hasBattery_;
  const Timing timing_;

  std::mutex reportLock_;  // one exchange at a time, pauses included

  // Guards everything below; never held during an exchange.
  mutable std::mutex metricsLock_;
  std::optional<std::int64_t> cachedBatteryPercent_;
  std::optional<std::int64_t> cachedDPI_;
  std::optional<std::int64_t> cachedPollingRate_;
  std::vector<std::int64_t> cachedDPIOptions_;
  std::optional<Uptime> lastBatteryAttempt_;
  std::optional<Uptime> lastDPIAttempt_;
  std::optional<Uptime> lastPollingRateAttempt_;
  std::optional<Uptime> lastStagesAttempt_;
  std::optional<Uptime> lastTransportAttempt_;
  bool dpiStagesResolved_ = false;
  RetryState batteryRetry_;
  RetryState dpiRetry_;
  RetryState pollingRateRetry_;
  RetryState stagesRetry_;
  RetryState connectionRetry_;
};

}  // namespace clikora
