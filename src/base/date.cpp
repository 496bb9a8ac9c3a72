/*
 * Formats a Date as UTC ISO 8601 text with milliseconds, through gmtime_r.
 */
#include "base/date.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace clikora {

std::string Date::iso8601() const {
  const double unix = unixSeconds();
  if (!std::isfinite(unix)) return "invalid-date";
  // floor keeps the fraction non-negative before 1970: -0.25 becomes second -1 and 750
  // milliseconds.
  const double wholeSeconds = std::floor(unix);
  auto milliseconds = static_cast<int>(std::lround((unix - wholeSeconds) * 1000.0));
  auto seconds = static_cast<std::time_t>(wholeSeconds);
  // A fraction such as .9996 rounds to 1000 milliseconds and is carried: 10.9996 prints as second
  // 11, .000.
  if (milliseconds == 1000) {
    milliseconds = 0;
    ++seconds;
  }
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return "invalid-date";
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
  return text;
}

}  // namespace clikora
