#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pure helpers of the Logitech HID++ driver: input-report normalisation, product
// name comparison, the DPI list encoding, report-rate tables and the battery
// discharge curve. None of them talks to a device.
namespace clikora::hidpp {

using Bytes = std::vector<std::uint8_t>;

// Gives a delivered input report its report id in front and cuts the known report
// kinds (short 7, long 20, very long 64 bytes) to their length.
Bytes normalizeInputReport(std::uint8_t reportID, const Bytes& report);

// Lower-cased name without the word "logitech" and without anything but letters,
// combining marks and digits, so that "Logitech G502 X PLUS" becomes "g502xplus".
std::string normalizedProductName(std::string_view name);
// Lower-cased UTF-8 text, code point by code point.
std::string lowercased(std::string_view text);
// Whether a normalised name names a receiver rather than a mouse.
bool isReceiverProductName(std::string_view normalizedName);

// Decodes a device name: invalid UTF-8 becomes U+FFFD, and white space, line
// breaks and NULs are trimmed from both ends.
std::string decodeDeviceName(const Bytes& bytes);

// Decodes a DPI list of big-endian words: 0 ends the list, a word with its top
// three bits set is a step followed by the range's upper bound. Ascending and
// distinct; empty when a range is malformed. Whatever the device sends, the list
// holds at most kMaxDPIOptions values: decoding stops there, so a hostile range
// never costs more memory or time than that.
inline constexpr std::size_t kMaxDPIOptions = 1024;
std::vector<std::int64_t> decodeDPIList(const Bytes& bytes);
// Whether the collected bytes hold a terminating zero word.
bool hasDPIListEnd(const Bytes& bytes);

// The report rates in Hz of the extended report-rate mask bits 0 to 6.
inline constexpr std::int64_t kExtendedRateTable[7] = {125, 250, 500, 1000, 2000, 4000, 8000};
// The report rate of an interval in milliseconds, rounded half away from zero.
std::int64_t rateForInterval(int milliseconds);

// Battery charge in percent from the voltage in millivolts, along the discharge curve.
std::int64_t batteryPercentFromVoltage(std::int64_t millivolts);

// Battery charge in percent from a unified-battery status: the state of charge, or,
// when a mouse reports 0 there but sets a level bit (8 full, 4 good, 2 low,
// 1 critical), 90, 50, 20 or 5 after the highest bit. None above 100 percent.
std::optional<std::int64_t> unifiedBatteryPercent(std::uint8_t stateOfCharge, std::uint8_t levels);

}  // namespace clikora::hidpp
