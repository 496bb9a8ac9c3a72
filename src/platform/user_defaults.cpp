#include "platform/user_defaults.hpp"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace clikora::platform {
namespace {

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Text is scanned the way the platform scans numbers out of strings: leading
// white space is skipped, an optional sign is taken, the longest number that
// follows is used and anything after it is ignored; text that does not begin
// with a number reads as 0.
std::string_view skipSpace(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size() && isSpace(text[index])) ++index;
  return text.substr(index);
}

struct IntegerScan {
  bool found = false;
  bool isZero = true;
  std::int64_t value = 0;  // saturated
};

IntegerScan scanInteger(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  IntegerScan scan;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Accumulated as a negative number so that the minimum fits exactly.
  std::int64_t accumulated = 0;
  bool saturated = false;
  for (char c : text) {
    if (!isDigit(c)) break;
    scan.found = true;
    const int digit = c - '0';
    if (digit != 0) scan.isZero = false;
    if (saturated) continue;
    if (accumulated < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    accumulated = accumulated * 10 - digit;
  }
  if (!scan.found) return scan;
  if (saturated) {
    scan.value = negative ? kMin : kMax;
  } else if (negative) {
    scan.value = accumulated;
  } else {
    scan.value = accumulated == kMin ? kMax : -accumulated;
  }
  return scan;
}

// The C locale, so that the decimal point is always '.', whatever locale the
// user interface toolkit has switched the process to.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

double scanDouble(std::string_view text) {
  text = skipSpace(text);
  // Only a plain decimal number is taken: sign, digits, fraction, exponent.
  // Hexadecimal floats and the names of infinity and NaN read as 0.
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  std::size_t digits = 0;
  while (end < text.size() && isDigit(text[end])) ++end, ++digits;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && isDigit(text[end])) ++end, ++digits;
  }
  if (digits == 0) return 0.0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponentEnd = end + 1;
    if (exponentEnd < text.size() && (text[exponentEnd] == '+' || text[exponentEnd] == '-'))
      ++exponentEnd;
    const std::size_t exponentDigitsStart = exponentEnd;
    while (exponentEnd < text.size() && isDigit(text[exponentEnd])) ++exponentEnd;
    if (exponentEnd > exponentDigitsStart) end = exponentEnd;
  }
  const std::string number(text.substr(0, end));
  // Overflow gives an infinity of the right sign, underflow gives 0 or a
  // subnormal, as the platform's scanner does.
  if (const locale_t locale = cLocale(); locale != locale_t{})
    return strtod_l(number.c_str(), nullptr, locale);
  double value = 0.0;
  const char* first = number.c_str() + (number.front() == '+' ? 1 : 0);
  std::from_chars(first, number.c_str() + number.size(), value);
  return value;
}

// Truncates toward zero and saturates at the limits of the integer type; NaN reads as 0.
std::int64_t saturatingInteger(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; every double below it in magnitude fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::string decimalText(double value) {
  // Shortest text that reads back as the same double ("5", "0.1", "1e+20").
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool stringIsTrue(std::string_view text) {
  const std::string_view trimmed = skipSpace(text);
  if (!trimmed.empty()) {
    const char first = trimmed.front();
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
  }
  const IntegerScan scan = scanInteger(text);
  return scan.found && !scan.isZero;
}

}  // namespace

bool UserDefaults::boolValue(std::string_view key) const {
  const auto value = object(key);
  if (!value) return false;
  return std::visit(Overloaded{
                        [](bool stored) { return stored; },
                        [](std::int64_t stored) { return stored != 0; },
                        [](double stored) { return stored != 0.0; },
                        [](const std::string& stored) { return stringIsTrue(stored); },
                        [](const auto&) { return false; },
                    },
                    *value);
}

std::int64_t UserDefaults::integerValue(std::string_view key) const {
  const auto value = object(key);
  if (!value) return 0;
  return std::visit(Overloaded{
                        [](bool stored) -> std::int64_t { return stored ? 1 : 0; },
                        [](std::int64_t stored) { return stored; },
                        [](double stored) { return saturatingInteger(stored); },
                        [](const std::string& stored) { return scanInteger(stored).value; },
                        [](const auto&) -> std::int64_t { return 0; },
                    },
                    *value);
}

double UserDefaults::doubleValue(std::string_view key) const {
  const auto value = object(key);
  if (!value) return 0.0;
  return std::visit(Overloaded{
                        [](bool stored) { return stored ? 1.0 : 0.0; },
                        [](std::int64_t stored) { return static_cast<double>(stored); },
                        [](double stored) { return stored; },
                        [](const std::string& stored) { return scanDouble(stored); },
                        [](const auto&) { return 0.0; },
                    },
                    *value);
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
  const auto value = object(key);
  if (!value) return std::nullopt;
  // A stored truth value is a number to the platform, so it reads as "1" or "0".
  return std::visit(
      Overloaded{
          [](bool stored) -> std::optional<std::string> { return std::string(stored ? "1" : "0"); },
          [](std::int64_t stored) -> std::optional<std::string> { return std::to_string(stored); },
          [](double stored) -> std::optional<std::string> { return decimalText(stored); },
          [](const std::string& stored) -> std::optional<std::string> { return stored; },
          [](const auto&) -> std::optional<std::string> { return std::nullopt; },
      },
      *value);
}

std::optional<Bytes> UserDefaults::dataValue(std::string_view key) const {
  const auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* data = std::get_if<Bytes>(&*value)) return *data;
  if (const auto* text = std::get_if<std::string>(&*value))
    return Bytes(text->begin(), text->end());
  return std::nullopt;
}

namespace {
template <typename T>
std::optional<T> exactly(const std::optional<DefaultsValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* stored = std::get_if<T>(&*value)) return *stored;
  return std::nullopt;
}
}  // namespace

std::optional<StringArray> UserDefaults::stringArrayValue(std::string_view key) const {
  return exactly<StringArray>(object(key));
}

std::optional<StringMap> UserDefaults::stringMapValue(std::string_view key) const {
  return exactly<StringMap>(object(key));
}

std::optional<StringArrayMap> UserDefaults::stringArrayMapValue(std::string_view key) const {
  return exactly<StringArrayMap>(object(key));
}

std::string unreadableValueKey(std::string_view key, Date now) {
  return std::string(key) + ".unreadable." + now.iso8601();
}

}  // namespace clikora::platform
