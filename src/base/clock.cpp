#include "base/clock.hpp"

namespace clikora {

Uptime SystemClock::uptime() const {
  return std::chrono::duration_cast<Uptime>(std::chrono::steady_clock::now().time_since_epoch());
}

Date SystemClock::now() const {
  return Date::fromSystemTime(std::chrono::system_clock::now());
}

SystemClock& SystemClock::shared() {
  static SystemClock clock;
  return clock;
}

}  // namespace clikora
