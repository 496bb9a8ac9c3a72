#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/mouse_driver_metrics.hpp"
#include "devices/mouse_driver_types.hpp"
#include "devices/mouse_lighting.hpp"
#include "platform/hid.hpp"

namespace clikora {

// The interface every vendor driver implements. Drivers are shared objects: the
// device manager keeps one driver in several maps and hands it between the main
// thread (construction, binding, capabilities, session key) and the device
// metrics queue (reads and writes, which may block). Drivers therefore guard their
// own state, and never throw across this interface: results are absent values or
// false.
//
// A driver provides driverID, locationID, represents and readMetrics(fields);
// every other member has a default answer.
class MouseDeviceDriver : public std::enable_shared_from_this<MouseDeviceDriver> {
 public:
  MouseDeviceDriver() = default;
  MouseDeviceDriver(const MouseDeviceDriver&) = delete;
  MouseDeviceDriver& operator=(const MouseDeviceDriver&) = delete;
  virtual ~MouseDeviceDriver() = default;

  // The registration id ("logitech-hidpp", "razer-vendor-90", ...).
  [[nodiscard]] virtual std::string driverID() const = 0;
  // The location id of the HID interface the driver talks to.
  [[nodiscard]] virtual std::int64_t locationID() const = 0;
  // Polling rates in Hz the driver can set; empty by default.
  [[nodiscard]] virtual std::vector<std::int64_t> pollingRateOptions() const { return {}; }
  [[nodiscard]] virtual bool canChangeDPI() const { return false; }
  [[nodiscard]] virtual bool canChangePollingRate() const { return false; }
  [[nodiscard]] virtual bool canChangeLighting() const { return false; }
  // True when the driver's connection results are authoritative.
  [[nodiscard]] virtual bool reportsConnectionState() const { return false; }
  [[nodiscard]] virtual MouseDriverWritePolicy writePolicy() const {
    return MouseDriverWritePolicy::verifiedDevice;
  }
  // Identifies the driver's connection to its mouse; by default the driver id, "|"
  // and the location id in decimal.
  [[nodiscard]] virtual std::string sessionKey() const;

  // Whether this driver object is the one for the given HID device.
  [[nodiscard]] virtual bool represents(const platform::hid::DeviceRef& device) const = 0;
  // How well the driver can serve the mouse; 0 means not at all. By default 100 for
  // the driver's own device, else 0.
  [[nodiscard]] virtual std::int64_t bindingScore(const MouseDeviceTarget& target) const;
  // The driver object that serves the mouse, or null. By default the driver itself
  // when its binding score is above 0.
  [[nodiscard]] virtual std::shared_ptr<MouseDeviceDriver> makeSession(
      const MouseDeviceTarget& target);

  // Reads every metric: readMetrics(fields) with all fields. A driver that overrides
  // readMetrics(fields) keeps this visible with `using MouseDeviceDriver::readMetrics;`.
  MouseDriverMetrics readMetrics() { return readMetrics(MouseDriverMetricFields::all); }
  // Reads the asked metrics; unasked or unread fields come back absent. Blocks.
  virtual MouseDriverMetrics readMetrics(MouseDriverMetricFields fields) = 0;

  // Hardware writes; true when the mouse accepted the change. By default nothing is
  // sent and the answer is false.
  virtual bool setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options);
  virtual bool setPollingRate(std::int64_t hz);
  virtual bool setLighting(const MouseLightingZone& zone);
  // The zone as an accepted setLighting(zone) leaves it on the mouse, with the
  // driver's own limits (brightness, period) applied: what the program then shows.
  // By default the zone itself. Sends nothing; safe on any thread.
  [[nodiscard]] virtual MouseLightingZone writtenLightingZone(const MouseLightingZone& zone) const {
    return zone;
  }
};

}  // namespace clikora
