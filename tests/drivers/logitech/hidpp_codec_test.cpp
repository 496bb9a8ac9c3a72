/*
 * Pins the byte-level HID++ helpers to worked inputs: input reports normalised by report id,
 * product and device names, DPI lists expanded from values and ranges under a bound, the voltage
 * curve and the interval-to-rate rounding. Each test calls a pure function directly, so no device
 * or transport is involved.
 */
#include "drivers/logitech/hidpp_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clikora::hidpp {
namespace {

Bytes sequence(std::uint8_t first, std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

Bytes withFront(std::uint8_t front, Bytes rest) {
  rest.insert(rest.begin(), front);
  return rest;
}

TEST(HidppInputReport, NormalisesByReportKind) {
  // The queued form of a long report is 20 bytes, the id 0x11 followed by 19 payload bytes, which
  // the first three cases each reach from a different input.
  const Bytes longWithID = withFront(0x11, sequence(1, 19));
  struct Case {
    const char* name;
    std::uint8_t reportID;
    Bytes delivered;
    Bytes queued;
  };
  // Id 0x10 keeps a 5-byte report as delivered but prefixes its id to 6 bytes, id 0x12 is cut to
  // 64 bytes counting its id, and an id not among these is only prefixed when it is missing.
  const std::vector<Case> cases = {
      {"long report without its id gets it", 0x11, sequence(1, 19), longWithID},
      {"full-length long report lacking its id loses its last byte", 0x11, sequence(1, 20),
       longWithID},
      {"overlong long report is cut", 0x11, withFront(0x11, sequence(1, 24)), longWithID},
      {"short report of 5 bytes is kept", 0x10, sequence(1, 5), sequence(1, 5)},
      {"short report without id", 0x10, sequence(1, 6), withFront(0x10, sequence(1, 6))},
      {"very long report cut to 64", 0x12, withFront(0x12, sequence(0, 70)),
       withFront(0x12, sequence(0, 63))},
      {"unknown id is put in front, nothing cut", 0x20, sequence(1, 30),
       withFront(0x20, sequence(1, 30))},
      {"unknown id already in front", 0x20, withFront(0x20, sequence(1, 3)),
       withFront(0x20, sequence(1, 3))},
      {"unknown id and empty report", 0x20, {}, Bytes{0x20}},
      {"report id 0 is queued unchanged", 0x00, sequence(5, 4), sequence(5, 4)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalizeInputReport(c.reportID, c.delivered), c.queued) << c.name;
}

TEST(HidppProductName, NormalisesForComparison) {
  // Lower-cases, drops spaces and punctuation and drops the word Logitech, so a name that is only
  // the vendor becomes empty, while letters outside ASCII such as Ü survive.
  EXPECT_EQ(normalizedProductName("Logitech G502 X PLUS"), "g502xplus");
  EXPECT_EQ(normalizedProductName("USB Receiver"), "usbreceiver");
  EXPECT_EQ(normalizedProductName("LOGITECH g502-x_plus!"), "g502xplus");
  EXPECT_EQ(normalizedProductName("Logitech"), "");
  EXPECT_EQ(normalizedProductName("MX Ünïcode 3S"), "mxünïcode3s");
  EXPECT_TRUE(isReceiverProductName("unifyingreceiver"));
  EXPECT_TRUE(isReceiverProductName("lightspeeddongle"));
  EXPECT_FALSE(isReceiverProductName("g502xplus"));
}

TEST(HidppDeviceName, DecodesAndTrims) {
  // Spaces, NULs and line ends are trimmed from both ends, and a byte that is not valid UTF-8
  // becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(decodeDeviceName({' ', 'M', 'X', ' ', '3', 0, 0, '\n'}), "MX 3");
  EXPECT_EQ(decodeDeviceName({'A', 0xFF, 'B'}),
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(decodeDeviceName({0, 0, ' '}), "");
}

std::vector<std::int64_t> range(std::int64_t from, std::int64_t to, std::int64_t step) {
  std::vector<std::int64_t> values;
  for (auto v = from; v <= to; v += step) values.push_back(v);
  return values;
}

TEST(HidppDPIList, DecodesValuesAndRanges) {
  auto twoHundredThen = range(250, 4000, 50);
  twoHundredThen.insert(twoHundredThen.begin(), 200);
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::int64_t> options;
  };
  // Values are big-endian pairs and 0x0000 ends the list; a pair starting 0xE0 opens a range whose
  // step is its second byte, up to the next pair. So 200, then step 0x32 up to 0x0FA0, gives 200
  // and 250 to 4000, 77 values. A range with nothing before it, step 0, a bound not above the last
  // value or a cut-off bound empties the whole result.
  const std::vector<Case> cases = {
      {"plain values",
       {0x01, 0x90, 0x03, 0x20, 0x06, 0x40, 0x0C, 0x80, 0x00, 0x00},
       {400, 800, 1600, 3200}},
      {"value then range", {0x00, 0xC8, 0xE0, 0x32, 0x0F, 0xA0, 0x00, 0x00}, twoHundredThen},
      {"range then value", {0x01, 0x90, 0xE0, 0x64, 0x0C, 0x80, 0x00, 0x00}, range(400, 3200, 100)},
      {"duplicates removed and sorted",
       {0x03, 0x20, 0x01, 0x90, 0x03, 0x20, 0x00, 0x00},
       {400, 800}},
      {"range first", {0xE0, 0x64, 0x0C, 0x80, 0x00, 0x00}, {}},
      {"range step 0", {0x01, 0x90, 0xE0, 0x00, 0x0C, 0x80, 0x00, 0x00}, {}},
      {"range upper not above", {0x01, 0x90, 0xE0, 0x64, 0x01, 0x90, 0x00, 0x00}, {}},
      {"range cut short", {0x01, 0x90, 0xE0, 0x64, 0x0C}, {}},
      {"upper off the step",
       {0x00, 0x64, 0xE0, 0x64, 0x01, 0x90 + 1, 0x00, 0x00},
       {100, 200, 300, 400}},
      {"no terminator", {0x01, 0x90, 0x03, 0x20, 0x06}, {400, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeDPIList(c.bytes), c.options) << c.name;
  EXPECT_EQ(twoHundredThen.size(), 77u);
  EXPECT_EQ(range(400, 3200, 100).size(), 29u);
  // The end is looked for in whole pairs: both lists hold two zero bytes in a row, but only the
  // first has them as one aligned pair.
  EXPECT_TRUE(hasDPIListEnd({0x01, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(hasDPIListEnd({0x01, 0x00, 0x00, 0x01}));
}

// 80 copies of "1, then every value up to 65535": 480 bytes that would expand to
// over five million values.
Bytes hostileDPIList() {
  Bytes bytes;
  for (int copy = 0; copy < 80; ++copy)
    bytes.insert(bytes.end(), {0x00, 0x01, 0xE0, 0x01, 0xFF, 0xFF});
  return bytes;
}

TEST(HidppDPIList, StaysBoundedWhateverTheDeviceSends) {
  const auto values = decodeDPIList(hostileDPIList());
  // The kept values are the start of the expansion, 1 to 1024, and a plain list of 2000 distinct
  // values is capped the same way.
  ASSERT_EQ(values.size(), kMaxDPIOptions);
  EXPECT_EQ(values.front(), 1);
  EXPECT_EQ(values.back(), 1024);
  Bytes plain;
  for (int value = 1; value <= 2000; ++value)
    plain.insert(plain.end(),
                 {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  EXPECT_EQ(decodeDPIList(plain).size(), kMaxDPIOptions);
  // Step 100 from 100 stops at the last multiple not above 0xFFFF, which is 65500.
  EXPECT_EQ(decodeDPIList({0x00, 0x64, 0xE0, 0x64, 0xFF, 0xFF}).back(), 65500);
}

// Pins points of the curve: 4186 mV and above read 100, and 3500 and below read 0.
TEST(HidppBattery, FollowsTheDischargeCurve) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {4300, 100}, {4186, 100}, {4100, 93}, {3859, 60}, {3835, 55},
      {3823, 53},  {3612, 3},   {3500, 0},  {3000, 0},  {3646, 5}};
  for (const auto& [millivolts, percent] : cases)
    EXPECT_EQ(batteryPercentFromVoltage(millivolts), percent) << millivolts << " mV";
}

// 1000 divided by the milliseconds: 3 ms gives 333.3 so 333, 6 ms gives 166.7 so 167, and 7 ms
// gives 142.9 so 143.
TEST(HidppReportRate, IntervalsRoundHalfAwayFromZero) {
  std::vector<std::int64_t> rates;
  for (int ms = 1; ms <= 8; ++ms) rates.push_back(rateForInterval(ms));
  EXPECT_EQ(rates, (std::vector<std::int64_t>{1000, 500, 333, 250, 200, 167, 143, 125}));
}

}  // namespace
}  // namespace clikora::hidpp
