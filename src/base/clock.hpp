#pragma once

#include <chrono>

#include "base/date.hpp"

namespace clikora {

// Monotonic time since an arbitrary origin: used for every interval, so that a
// wall-clock change never stalls a button or a gesture.
using Uptime = std::chrono::nanoseconds;

// The two clocks of the program: monotonic for intervals, wall clock for what is
// stored or shown.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual Uptime uptime() const = 0;
  [[nodiscard]] virtual Date now() const = 0;

  [[nodiscard]] double uptimeSeconds() const {
    return std::chrono::duration<double>(uptime()).count();
  }
};

// The real clocks (steady_clock and system_clock).
class SystemClock final : public Clock {
 public:
  [[nodiscard]] Uptime uptime() const override;
  [[nodiscard]] Date now() const override;
  static SystemClock& shared();
};

}  // namespace clikora
