/*
 * Stateless helpers for the hidpp driver: they fit raw input reports to the length their report id
 * implies, lowercase and filter product names through utf8proc so names compare by letters and
 * digits only, decode device names and DPI lists from reply bytes, and turn report intervals,
 * battery voltages and unified battery levels into numbers. Each function works only on its
 * arguments.
 */
#include "drivers/logitech/hidpp_codec.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace clikora::hidpp {

namespace {

// Lengths include the id byte; any other id has none, and normalizeInputReport then only prepends
// the id.
std::optional<std::size_t> expectedLength(std::uint8_t reportID) {
  switch (reportID) {
    case 0x10:
      return 7;
    case 0x11:
      return 20;
    case 0x12:
      return 64;
    default:
      return std::nullopt;
  }
}

// Code points of UTF-8 text; an invalid byte becomes U+FFFD.
std::vector<utf8proc_int32_t> codePoints(std::string_view text) {
  std::vector<utf8proc_int32_t> result;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes, remaining, &codePoint);
    // A byte that starts no valid sequence is replaced and skipped alone, so the loop always
    // advances and one bad byte costs one U+FFFD.
    if (used <= 0) {
      result.push_back(0xFFFD);
      ++bytes;
      --remaining;
      continue;
    }
    result.push_back(codePoint);
    bytes += used;
    remaining -= used;
  }
  return result;
}

std::string encode(const std::vector<utf8proc_int32_t>& points) {
  std::string result;
  std::array<utf8proc_uint8_t, 4> buffer{};
  for (const auto point : points) {
    // utf8proc_encode_char returns the byte count, and 0 for an invalid code point, which then
    // appends nothing.
    const auto length = utf8proc_encode_char(point, buffer.data());
    result.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
  }
  return result;
}

// Letters, marks and numbers count; spaces, punctuation and symbols do not, so "G-Pro X" becomes
// "gprox" after lowercasing.
bool isAlphanumeric(utf8proc_int32_t point) {
  switch (utf8proc_category(point)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// NUL is included so zero-filled bytes at either end of a name reply are dropped, along with tab
// through carriage return, NEL and Unicode separators.
bool isTrimmed(utf8proc_int32_t point) {
  if (point == 0 || (point >= 0x09 && point <= 0x0D) || point == 0x85) return true;
  const auto category = utf8proc_category(point);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// Big-endian 16-bit value; the caller keeps at + 1 in range.
std::int64_t word(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int64_t>(bytes[at]) * 256 + bytes[at + 1];
}

}  // namespace

// Example for id 0x11 (20 bytes): 19 bytes get the id prepended; 20 starting with 0x11 stay; 25
// starting with 0x11 are cut to 20; 20 not starting with it get the id and lose their last byte.
// Reports shorter than length - 1 are returned unchanged.
Bytes normalizeInputReport(std::uint8_t reportID, const Bytes& report) {
  Bytes bytes = report;
  const auto length = expectedLength(reportID);
  if (!length) {
    // Id 0 is never prepended; any other unknown id is, unless it is already first.
    if (reportID != 0 && (bytes.empty() || bytes.front() != reportID))
      bytes.insert(bytes.begin(), reportID);
    return bytes;
  }
  if (bytes.size() == *length - 1) {
    bytes.insert(bytes.begin(), reportID);
  } else if (bytes.size() >= *length && bytes.front() != reportID) {
    bytes.insert(bytes.begin(), reportID);
  }
  if (bytes.size() > *length) bytes.resize(*length);
  return bytes;
}

std::string lowercased(std::string_view text) {
  std::vector<utf8proc_int32_t> lower;
  for (const auto point : codePoints(text)) lower.push_back(utf8proc_tolower(point));
  return encode(lower);
}

// Lowercases, removes every "logitech", then keeps only letters, marks and digits: "Logitech G502
// HERO" becomes "g502hero".
std::string normalizedProductName(std::string_view name) {
  std::string text = lowercased(name);
  static constexpr std::string_view kBrand = "logitech";
  for (auto at = text.find(kBrand); at != std::string::npos; at = text.find(kBrand, at))
    text.erase(at, kBrand.size());
  std::vector<utf8proc_int32_t> kept;
  for (const auto point : codePoints(text))
    if (isAlphanumeric(point)) kept.push_back(point);
  return encode(kept);
}

// Expects a normalizedProductName result, so "USB Receiver" matches only after lowercasing.
bool isReceiverProductName(std::string_view normalizedName) {
  return normalizedName.find("receiver") != std::string_view::npos ||
         normalizedName.find("dongle") != std::string_view::npos;
}

std::string decodeDeviceName(const Bytes& bytes) {
  auto points =
      codePoints(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  auto first = std::find_if_not(points.begin(), points.end(), isTrimmed);
  auto last = std::find_if_not(points.rbegin(), points.rend(), isTrimmed).base();
  // Empty input or one made only of trimmed points gives an empty name.
  if (first >= last) return {};
  return encode(std::vector<utf8proc_int32_t>(first, last));
}

// Only words at even offsets are checked, and a trailing odd byte is ignored.
bool hasDPIListEnd(const Bytes& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == 0 && bytes[i + 1] == 0) return true;
  return false;
}

// A word with its top three bits set is a step (low 13 bits) followed by an upper bound, and fills
// from the previous value up to that bound: 400, 0xE064, 800 yields 400, 500, 600, 700, 800. A
// zero word or kMaxDPIOptions values ends the list; a step with no previous value, no full upper
// word, step 0 or a previous value not below the bound empties the whole result.
std::vector<std::int64_t> decodeDPIList(const Bytes& bytes) {
  std::vector<std::int64_t> values;
  std::size_t i = 0;
  while (i + 1 < bytes.size() && values.size() < kMaxDPIOptions) {
    const std::int64_t w = word(bytes, i);
    if (w == 0) break;
    if ((w & 0xE000) == 0xE000) {
      if (values.empty() || i + 3 >= bytes.size()) return {};
      const std::int64_t step = w & 0x1FFF;
      const std::int64_t upper = word(bytes, i + 2);  // a word: never above 65535
      const std::int64_t previous = values.back();
      if (step == 0 || previous >= upper) return {};
      for (std::int64_t value = previous + step; value <= upper && values.size() < kMaxDPIOptions;
           value += step)
        values.push_back(value);
      i += 4;
    } else {
      values.push_back(w);
      i += 2;
    }
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// 1 ms gives 1000 Hz, 8 ms gives 125, 3 ms gives 333.
std::int64_t rateForInterval(int milliseconds) {
  return static_cast<std::int64_t>(std::round(1000.0 / milliseconds));
}

// Linear between neighbouring curve points. Example: 3900 mV lies between 3859 (60) and 3922 (70),
// fraction 41/63, so 60 + 10 * 0.651 rounds to 67.
std::int64_t batteryPercentFromVoltage(std::int64_t millivolts) {
  static constexpr std::array<std::pair<int, int>, 13> kCurve = {{{4186, 100},
                                                                  {4067, 90},
                                                                  {3989, 80},
                                                                  {3922, 70},
                                                                  {3859, 60},
                                                                  {3811, 50},
                                                                  {3778, 40},
                                                                  {3751, 30},
                                                                  {3717, 20},
                                                                  {3671, 10},
                                                                  {3646, 5},
                                                                  {3579, 2},
                                                                  {3500, 0}}};
  // With both ends handled here, every remaining voltage lies within one segment, so the loop
  // returns for it.
  if (millivolts >= kCurve.front().first) return 100;
  if (millivolts <= kCurve.back().first) return 0;
  for (std::size_t i = 0; i + 1 < kCurve.size(); ++i) {
    const auto [upperMV, upperPercent] = kCurve[i];
    const auto [lowerMV, lowerPercent] = kCurve[i + 1];
    if (millivolts <= upperMV && millivolts >= lowerMV) {
      const double fraction = static_cast<double>(millivolts - lowerMV) / (upperMV - lowerMV);
      const double percent = lowerPercent + (upperPercent - lowerPercent) * fraction;
      return static_cast<std::int64_t>(std::round(percent));
    }
  }
  return 0;
}

// Above 100 is no reading; 1 to 100 is returned as is; 0 falls back to the highest level bit set
// (0x08 gives 90, 0x04 50, 0x02 20, 0x01 5), and no bit gives 0.
std::optional<std::int64_t> unifiedBatteryPercent(std::uint8_t stateOfCharge, std::uint8_t levels) {
  if (stateOfCharge > 100) return std::nullopt;
  if (stateOfCharge != 0) return stateOfCharge;
  if ((levels & 0x08) != 0) return 90;
  if ((levels & 0x04) != 0) return 50;
  if ((levels & 0x02) != 0) return 20;
  if ((levels & 0x01) != 0) return 5;
  return 0;
}

}  // namespace clikora::hidpp
