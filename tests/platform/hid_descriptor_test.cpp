/*
 * Runs parseReportDescriptor on raw HID report descriptor bytes, most of them from the shared
 * fixtures. A parameterised table checks each parse's summary: top-level usage pairs, whether
 * reports carry ids, the largest input, output and feature report in bytes, the element count, and
 * whether the whole descriptor was read. The other tests look inside the elements: their order,
 * how a logical maximum takes its sign, how an array field expands, and how push, pop and
 * four-byte usages set the page.
 */
#include "platform/hid_descriptor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid_descriptor_fixtures.hpp"

namespace clikora::platform::hid {
namespace {

namespace fixtures = test::descriptors;

// Expected results for one descriptor. Input, output and feature are maximum report sizes in
// bytes, and complete is false when parsing stopped early or was cut at a bound.
struct SummaryCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::vector<UsagePair> usagePairs;
  bool numbered;
  std::size_t input, output, feature;
  std::size_t elementCount;
  bool complete;
};

// Uses each case's own name as its test name, so names within a table must be unique and made only
// of letters, digits and underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class DescriptorSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(DescriptorSummary, GivesCollectionsReportSizesAndElements) {
  const auto& expected = GetParam();
  const auto info = parseReportDescriptor(expected.bytes);
  EXPECT_EQ(info.usagePairs, expected.usagePairs);
  EXPECT_EQ(info.numberedReports, expected.numbered);
  EXPECT_EQ(info.maxInputReportSize, expected.input);
  EXPECT_EQ(info.maxOutputReportSize, expected.output);
  EXPECT_EQ(info.maxFeatureReportSize, expected.feature);
  EXPECT_EQ(info.elements.size(), expected.elementCount);
  EXPECT_EQ(info.complete, expected.complete);
}

// Takes its argument by value so the fixture stays untouched; the vector must not be empty.
std::vector<std::uint8_t> withoutLast(std::vector<std::uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorSummary,
    testing::Values(
        SummaryCase{"empty", {}, {}, false, 0, 0, 0, 0, true},
        // 3 button bits + 5 padding bits + 3 bytes; padding is no element.
        SummaryCase{"bootMouse", fixtures::bootMouse, {{1, 2}}, false, 4, 0, 0, 6, true},
        // The report-id byte counts: 6 + 1 and 19 + 1.
        SummaryCase{"hidpp",
                    fixtures::hidppInterface,
                    {{0xFF00, 1}, {0xFF00, 2}},
                    true,
                    20,
                    20,
                    0,
                    4,
                    true},
        SummaryCase{"unnumberedFeature",
                    fixtures::mouseWithFeature,
                    {{1, 2}},
                    false,
                    5,
                    0,
                    90,
                    5 + 2 + 90,
                    true},
        // The larger of the two numbered input reports, plus its id.
        SummaryCase{
            "battery", fixtures::mouseWithBattery, {{1, 2}, {6, 0x20}}, true, 4, 0, 0, 5, true},
        // Cut inside the last item: what came before is still described.
        SummaryCase{"truncated",
                    withoutLast(fixtures::mouseWithFeature),
                    {{1, 2}},
                    false,
                    5,
                    0,
                    90,
                    97,
                    false},
        SummaryCase{"itemDataPastTheEnd", {0x05, 0x01, 0x09}, {}, false, 0, 0, 0, 0, false},
        SummaryCase{"endWithoutCollection", {0xC0}, {}, false, 0, 0, 0, 0, false},
        SummaryCase{"popWithoutPush", {0xB4}, {}, false, 0, 0, 0, 0, false},
        SummaryCase{"reportIdZero", {0x85, 0x00}, {}, false, 0, 0, 0, 0, false},
        // A long item's data is skipped whole, even bytes that look like items.
        SummaryCase{"longItemSkipped",
                    {0xFE, 0x02, 0x10, 0xA1, 0x01, 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0},
                    {{1, 2}},
                    false,
                    0,
                    0,
                    0,
                    0,
                    true},
        SummaryCase{"longItemPastTheEnd", {0xFE, 0x09, 0x10, 0x00}, {}, false, 0, 0, 0, 0, false},
        // Counts from outside are bounded: 2^32-1 fields of 2^32-1 bits.
        SummaryCase{"hugeCounts",
                    {0x05, 0x01, 0x09, 0x30, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF,
                     0xFF, 0x81, 0x02},
                    {},
                    false,
                    (std::size_t{1} << 24) / 8,
                    0,
                    0,
                    1024,
                    true},
        // A usage range of the whole page is cut at the bound and says so.
        SummaryCase{"hugeUsageRange",
                    {0x05, 0x09, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75, 0x01, 0x95, 0x01, 0x81, 0x00},
                    {},
                    false,
                    1,
                    0,
                    0,
                    1024,
                    false}),
    caseName<SummaryCase>);

// After a first value counting 1 to 6 in descriptor order, each expected Element gives usage page,
// usage and logical minimum and maximum. The three buttons are on page 9 in 0..1, and X, Y and
// wheel are on page 1 in -127..127.
TEST(DescriptorElements, KeepDescriptorOrderWithUsagesAndLogicalRanges) {
  const auto info = parseReportDescriptor(fixtures::bootMouse);
  const std::vector<Element> expected = {
      {1, 9, 1, 0, 1},         {2, 9, 2, 0, 1},         {3, 9, 3, 0, 1},
      {4, 1, 0x30, -127, 127}, {5, 1, 0x31, -127, 127}, {6, 1, 0x38, -127, 127},
  };
  EXPECT_EQ(info.elements, expected);
}

TEST(DescriptorElements, BatteryStrengthReadsItsUnsignedRange) {
  const auto info = parseReportDescriptor(fixtures::mouseWithBattery);
  ASSERT_FALSE(info.elements.empty());
  EXPECT_EQ(info.elements.back(), (Element{5, 6, 0x20, 0, 100}));
}

// The globals come before a fixed 8-bit X input field, so they change only the logical range that
// field is read with.
struct RangeCase {
  std::string name;
  std::vector<std::uint8_t> globals;
  std::int64_t minimum, maximum;
};

class LogicalRange : public testing::TestWithParam<RangeCase> {};

// A maximum is signed only when the minimum is negative, as the kernel reads it.
TEST_P(LogicalRange, FollowsTheMinimumsSign) {
  auto bytes = GetParam().globals;
  // Usage page 1, usage X, report size 8, count 1, then a variable Input item, which makes exactly
  // one element.
  bytes.insert(bytes.end(), {0x05, 0x01, 0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02});
  const auto info = parseReportDescriptor(bytes);
  ASSERT_EQ(info.elements.size(), 1u);
  EXPECT_EQ(info.elements[0].logicalMinimum, GetParam().minimum);
  EXPECT_EQ(info.elements[0].logicalMaximum, GetParam().maximum);
}

// 0x25 0xFF reads as 255 after a zero minimum, while 0xF0 and 0xFF read as -16 and -1 after a
// negative one. Four 0xFF bytes need the 64-bit field to hold 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LogicalRange,
    testing::Values(
        RangeCase{"oneByteUnsigned", {0x15, 0x00, 0x25, 0xFF}, 0, 255},
        RangeCase{"oneByteSigned", {0x15, 0x81, 0x25, 0x7F}, -127, 127},
        RangeCase{"twoByteSigned", {0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F}, -32767, 32767},
        RangeCase{"fourByteUnsigned", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 4294967295},
        RangeCase{"signedMaximumBelowZero", {0x15, 0xF0, 0x25, 0xFF}, -16, -1}),
    caseName<RangeCase>);

// Input 0x00 marks an array, so usages 1..3 give one element each. The single 2-bit index rounds
// up to a 1-byte report.
TEST(DescriptorElements, ArrayFieldGivesOneElementPerUsage) {
  // Buttons 1..3 as an array of one 2-bit index.
  const std::vector<std::uint8_t> bytes = {0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x01,
                                           0x25, 0x03, 0x75, 0x02, 0x95, 0x01, 0x81, 0x00};
  const auto info = parseReportDescriptor(bytes);
  ASSERT_EQ(info.elements.size(), 3u);
  EXPECT_EQ(info.elements[2].usage, 3u);
  EXPECT_EQ(info.maxInputReportSize, 1u);
}

// 0x0B carries 20 00 06 00, which is little-endian 0x00060020: page 6 in the high half and usage
// 0x20 in the low half. That overrides the page 1 that the pop restored for X.
TEST(DescriptorElements, PopRestoresTheUsagePageAndFourByteUsagesNameTheirOwn) {
  const std::vector<std::uint8_t> bytes = {
      0x05, 0x01, 0xA4,                                // page 1, push
      0x05, 0x09, 0x09, 0x01, 0x75, 0x01, 0x95, 0x01,  // button 1
      0x81, 0x02, 0xB4,                                // pop
      0x09, 0x30, 0x0B, 0x20, 0x00, 0x06, 0x00,        // X, then battery by full usage
      0x95, 0x02, 0x81, 0x02};
  const auto info = parseReportDescriptor(bytes);
  ASSERT_EQ(info.elements.size(), 3u);
  EXPECT_EQ((UsagePair{info.elements[0].usagePage, info.elements[0].usage}), (UsagePair{9, 1}));
  EXPECT_EQ((UsagePair{info.elements[1].usagePage, info.elements[1].usage}), (UsagePair{1, 0x30}));
  EXPECT_EQ((UsagePair{info.elements[2].usagePage, info.elements[2].usage}), (UsagePair{6, 0x20}));
  EXPECT_TRUE(info.complete);
}

}  // namespace
}  // namespace clikora::platform::hid
