/*
 * Computes a metric's next retry time after a failure, and turns a cache into metrics, answering
 * none when the cache holds nothing.
 */
#include "drivers/razer/bluetooth/razer_bluetooth_types.hpp"

#include <algorithm>

namespace clikora {

void RazerBluetoothRetryState::recordFailure(Uptime at) {
  failureCount = std::min(failureCount + 1, maxFailureCount);
  // The delay is 1 << failureCount seconds, capped: a count of 3 waits 8 s, and a count of 6 gives
  // 64 s, cut to 60 s.
  const std::chrono::seconds delay = std::min<std::chrono::seconds>(
      maxDelay, std::chrono::seconds(std::int64_t{1} << failureCount));
  retryAfter = at + delay;
}

std::optional<RazerBluetoothMetrics> RazerBluetoothMetricCache::metrics() const {
  if (!batteryPercent && !dpi && dpiOptions.empty()) return std::nullopt;
  return RazerBluetoothMetrics{batteryPercent, dpi, dpiOptions};
}

}  // namespace clikora
