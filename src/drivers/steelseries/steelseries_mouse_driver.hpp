#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "devices/metric_retry_state.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/steelseries/steelseries_frames.hpp"
#include "drivers/steelseries/steelseries_report_channel.hpp"
#include "platform/hid.hpp"

namespace clikora {

// The driver for SteelSeries mice on their vendor interface, in the protocol
// version the catalog names (1 to 4). It confirms once that the interface answers,
// reads the active DPI stage (and on version 2 the DPI) from the settings report,
// and changes DPI and polling rate with a setting frame followed by a save frame.
// Reads and writes block on the calling thread (pauses, reply waits) and belong on
// the device metrics queue; capabilities may be read from any thread.
class SteelSeriesMouseDriver final : public MouseDeviceDriver {
 public:
  using RetryState = MetricRetryState;
  using Timing = SteelSeriesTiming;

  // Builds the driver and opens the interface, or null when the interface has no
  // "LocationID", the protocol version is not 1 to 4, "MaxOutputReportSize" is
  // below the version's report size minus 1, or the interface cannot be opened.
  static std::shared_ptr<SteelSeriesMouseDriver> make(platform::hid::DeviceRef device,
                                                      const MouseDriverConfiguration& configuration,
                                                      Timing timing = Timing::system());

  // MouseDeviceDriver
  [[nodiscard]] std::string driverID() const override { return "steelseries"; }
  [[nodiscard]] std::int64_t locationID() const override { return locationID_; }
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions() const override;
  [[nodiscard]] bool canChangeDPI() const override;
  [[nodiscard]] bool canChangePollingRate() const override { return !pollingRateOptions().empty(); }
  [[nodiscard]] bool reportsConnectionState() const override { return true; }
  [[nodiscard]] MouseDriverWritePolicy writePolicy() const override {
    return MouseDriverWritePolicy::runtimeCapabilities;
  }
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override {
    return device == channel_->device();
  }
  [[nodiscard]] std::int64_t bindingScore(const MouseDeviceTarget& target) const override;
  using MouseDeviceDriver::readMetrics;
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override;
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) override;
  bool setPollingRate(std::int64_t hz) override;

  [[nodiscard]] std::int64_t protocolVersion() const { return protocolVersion_; }

 private:
  SteelSeriesMouseDriver(std::unique_ptr<SteelSeriesReportChannel> channel, std::int64_t locationID,
                         std::int64_t protocolVersion,
                         const MouseDriverConfiguration& configuration, Timing timing);

  // Whether the interface has answered a probe; probes when one is due.
  bool confirmProtocol(Uptime now);
  // The settings report, under the transaction; none on versions 1 and 4.
  std::optional<steelseries::Settings> readSettings();
  // The settings report; the caller holds the transaction.
  std::optional<steelseries::Settings> requestSettings();

  const std::int64_t locationID_;
  std::optional<std::int64_t> productID_;
  std::optional<std::int64_t> primaryUsagePage_;
  const std::int64_t protocolVersion_;
  const std::vector<std::int64_t> supportedDPIOptions_;
  const std::vector<std::int64_t> supportedPollingRateOptions_;
  const std::optional<std::int64_t> dpiStep_;
  const Timing timing_;
  const std::unique_ptr<SteelSeriesReportChannel> channel_;

  // Guards everything below; never held while a report is on the wire.
  mutable std::mutex metricsLock_;
  std::int64_t activeDPIStage_ = 0;
  std::optional<std::int64_t> cachedDPI_;
  std::optional<std::int64_t> cachedPollingRate_;
  bool protocolConfirmed_ = false;
  std::optional<Uptime> lastProtocolAttempt_;
  std::optional<Uptime> lastSettingsAttempt_;
  RetryState protocolRetry_;
  RetryState settingsRetry_;
};

}  // namespace clikora
