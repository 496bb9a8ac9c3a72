#pragma once

#include <optional>

#include "base/clock.hpp"

namespace clikora {

// How a driver paces reads of one metric: while nothing has failed, at most once
// per interval since the last attempt; after failures, not before a back-off of
// 5, 10, 20, 40 and then 60 s has passed, until a read succeeds again.
struct MetricRetryState {
  int failureCount = 0;
  std::optional<Uptime> retryAfter;

  [[nodiscard]] bool shouldAttempt(std::optional<Uptime> lastAttempt, Uptime interval,
                                   Uptime now) const;
  void recordSuccess();
  void recordFailure(Uptime at);
  bool operator==(const MetricRetryState&) const = default;
};

}  // namespace clikora
