// How the interface meets the driver model: binding, per-mouse sessions, and the
// direct metric read that a session runs inside its target operation.
#include "drivers/logitech/logitech_hidpp_interface.hpp"
#include "drivers/logitech/logitech_hidpp_session.hpp"

namespace clikora {

std::int64_t LogitechHIDPPInterface::bindingScore(const MouseDeviceTarget& target) const {
  if (!target.locationID || *target.locationID != locationID_) return 0;
  if (!target.vendorID || *target.vendorID != kLogitechVendorID) return 0;
  return represents(target.device) ? 100 : 80;
}

std::shared_ptr<MouseDeviceDriver> LogitechHIDPPInterface::makeSession(
    const MouseDeviceTarget& target) {
  if (bindingScore(target) <= 0) return nullptr;
  auto self = std::static_pointer_cast<LogitechHIDPPInterface>(shared_from_this());
  std::lock_guard lock(sessionsMutex_);
  auto& session = sessions_[target.identifier];
  if (!session) session = std::make_shared<LogitechHIDPPSession>(self, target);
  return session;
}

MouseDriverMetrics LogitechHIDPPInterface::readMetrics(MouseDriverMetricFields fields) {
  MouseDriverMetrics metrics;
  const auto attemptedBefore = attemptedCallCount();
  const auto index = resolvedDeviceIndex();
  if (!index) return metrics;
  if (fields.contains(MouseDriverMetricFields::dpi)) metrics.dpi = currentDPI(*index);
  if (fields.contains(MouseDriverMetricFields::capabilities))
    metrics.dpiOptions = availableDPIOptions(*index);
  if (fields.contains(MouseDriverMetricFields::pollingRate) ||
      fields.contains(MouseDriverMetricFields::capabilities)) {
    auto polling = pollingMetrics(*index, fields.contains(MouseDriverMetricFields::pollingRate));
    if (!polling.options.empty()) {
      std::lock_guard lock(metricsMutex_);
      cachedPollingRateOptions_ = std::move(polling.options);
    }
    metrics.pollingRateHz = polling.value;
  }
  if (fields.contains(MouseDriverMetricFields::battery))
    metrics.batteryPercent = batteryPercent(*index);
  if (fields.contains(MouseDriverMetricFields::name)) metrics.deviceName = deviceName(*index);
  if (metrics.dpiOptions && metrics.dpiOptions->empty()) metrics.dpiOptions.reset();
  if (fields.contains(MouseDriverMetricFields::lighting))
    metrics.lightingZones = lightingZones(*index);
  // A read answered from caches alone must rest on a recent answer of the mouse;
  // one trusted on an older answer is asked whether it is still there.
  if (attemptedCallCount() == attemptedBefore && !targetAnsweredLately()) ping(*index);
  metrics.isConnected = true;
  return metrics;
}

}  // namespace clikora
