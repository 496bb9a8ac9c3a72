#pragma once

#include <chrono>
#include <compare>
#include <string>

namespace clikora {

// A point in time, held as seconds (with fraction) since 2001-01-01 00:00:00 UTC,
// the form in which dates are stored.
struct Date {
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kReferenceDateUnixSeconds = 978307200.0;

  double secondsSinceReferenceDate = 0;

  static Date fromUnixSeconds(double unixSeconds) {
    return Date{unixSeconds - kReferenceDateUnixSeconds};
  }
  static Date fromSystemTime(std::chrono::system_clock::time_point time) {
    return fromUnixSeconds(std::chrono::duration<double>(time.time_since_epoch()).count());
  }
  [[nodiscard]] double unixSeconds() const {
    return secondsSinceReferenceDate + kReferenceDateUnixSeconds;
  }
  [[nodiscard]] Date adding(double seconds) const {
    return Date{secondsSinceReferenceDate + seconds};
  }
  [[nodiscard]] double secondsSince(Date other) const {
    return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
  }
  // ISO 8601 in UTC with milliseconds, e.g. "2026-12-14T05:46:00.123Z".
  [[nodiscard]] std::string iso8601() const;

  auto operator<=>(const Date&) const = default;
};

}  // namespace clikora
