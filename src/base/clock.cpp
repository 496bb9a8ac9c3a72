#include "base/clock.hpp"

namespace clikora {

Uptime SystemClock::uptime() const {
  return std::chrono::duration_cast<Uptime>(std::chrono::steady_clock::now().time_since_epoch());
}

Date SystemClock::now() const {
  return Date::fromSystemTime(std::chrono::system_clock::now());
}

SystemClock& SystemClock::shared() {
  // Never destroyed: a queue's worker that was released from its own work runs on
  // detached and may still read the clock while the process exits.
  static auto* clock = new SystemClock;
  return *clock;
}

}  // namespace clikora
