#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "devices/mouse_device_driver.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

// The driver of one mouse served by a Logitech HID++ interface. It caches every
// metric, asks the mouse only for what is due, backs off after failed reads, and
// runs each read or write as one target operation of its interface, so that mice
// behind one receiver are served one at a time. It never keeps the interface
// alive: once the interface is gone it reads as not connected and refuses writes.
class LogitechHIDPPSession final : public MouseDeviceDriver {
 public:
  LogitechHIDPPSession(const std::shared_ptr<LogitechHIDPPInterface>& interface,
                       MouseDeviceTarget target);

  [[nodiscard]] std::string driverID() const override { return "logitech-hidpp"; }
  [[nodiscard]] std::int64_t locationID() const override;
  [[nodiscard]] std::vector<std::int64_t> pollingRateOptions() const override;
  [[nodiscard]] bool canChangeDPI() const override;
  [[nodiscard]] bool canChangePollingRate() const override { return !pollingRateOptions().empty(); }
  [[nodiscard]] bool canChangeLighting() const override;
  [[nodiscard]] bool reportsConnectionState() const override { return true; }
  [[nodiscard]] MouseDriverWritePolicy writePolicy() const override {
    return MouseDriverWritePolicy::runtimeCapabilities;
  }
  // Driver id, location id and the mouse's identity, joined by "|".
  [[nodiscard]] std::string sessionKey() const override;
  [[nodiscard]] bool represents(const platform::hid::DeviceRef& device) const override;

  using MouseDeviceDriver::readMetrics;
  MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) override;
  bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options) override;
  bool setPollingRate(std::int64_t hz) override;
  bool setLighting(const MouseLightingZone& zone) override;
  [[nodiscard]] MouseLightingZone writtenLightingZone(const MouseLightingZone& zone) const override;

  [[nodiscard]] const MouseDeviceTarget& target() const { return target_; }

  // True when never attempted, or at least `interval` after the last attempt.
  static bool isDue(std::optional<Uptime> last, Uptime interval, Uptime now);

 private:
  MouseDriverMetrics cachedMetricsLocked(MouseDriverMetricFields fields,
                                         std::optional<bool> isConnected) const;
  void writeSucceededLocked();
  // Forgets every fact of the mouse and makes each one due, once another mouse
  // answers in its place.
  void forgetMouseLocked();

  const std::weak_ptr<LogitechHIDPPInterface> interface_;
  const MouseDeviceTarget target_;
  const std::shared_ptr<const Clock> clock_;

  mutable std::mutex metricsMutex_;
  std::optional<std::int64_t> cachedBatteryPercent_;
  std::optional<std::int64_t> cachedDPI_;
  std::optional<std::int64_t> cachedPollingRate_;
  std::optional<std::string> cachedDeviceName_;
  std::vector<std::int64_t> cachedDPIOptions_;
  std::vector<std::int64_t> cachedPollingRateOptions_;
  std::vector<MouseLightingZone> cachedLightingZones_;
  std::optional<Uptime> lastBatteryAttempt_;
  std::optional<Uptime> lastDPIAttempt_;
  std::optional<Uptime> lastPollingRateAttempt_;
  std::optional<Uptime> lastNameAttempt_;
  std::optional<Uptime> lastCapabilitiesAttempt_;
  std::optional<Uptime> lastLightingAttempt_;
  std::optional<Uptime> lastTransportAttempt_;
  std::optional<Uptime> metricsRetryAfter_;
  int metricsFailureCount_ = 0;
  bool lastReadFailed_ = false;
  std::optional<LogitechHIDPPInterface::SlotIdentity> slot_;
  bool capabilitiesResolved_ = false;
  bool lightingResolved_ = false;
};

}  // namespace clikora
