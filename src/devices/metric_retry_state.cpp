/*
 * Paces metric reads: recordFailure sets a back-off deadline, shouldAttempt follows it while
 * failures stand and the plain interval otherwise, and recordSuccess returns to interval pacing.
 */
#include "devices/metric_retry_state.hpp"

#include <algorithm>
#include <cstdint>

namespace clikora {

bool MetricRetryState::shouldAttempt(std::optional<Uptime> lastAttempt, Uptime interval,
                                     Uptime now) const {
  if (failureCount < 1) return !lastAttempt || now - *lastAttempt >= interval;
  return !retryAfter || now >= *retryAfter;
}

void MetricRetryState::recordSuccess() {
  failureCount = 0;
  retryAfter.reset();
}

void MetricRetryState::recordFailure(Uptime at) {
  failureCount = std::min(failureCount + 1, 5);
  // The count is capped at 5, so the shift is at most 4: 5, 10, 20, 40, then 80 cut to 60 s.
  const std::int64_t delaySeconds = std::min<std::int64_t>(60, 5LL << (failureCount - 1));
  retryAfter = at + std::chrono::seconds(delaySeconds);
}

}  // namespace clikora
