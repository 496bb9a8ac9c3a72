/*
 * Checks the byte layout of the Razer request and reply reports. makeRequest puts the transaction
 * id at byte 1, the command's data size, class and id at bytes 5 to 7, the arguments from byte 8,
 * and an XOR checksum at byte 88. acceptsReply is tested against echoed requests that are altered
 * one field at a time. The decoders for battery, DPI, polling rate and the DPI stage table read
 * hand-built replies, and stageTableArguments is checked for its exact bytes and for the inputs it
 * refuses.
 */
#include "drivers/razer/razer_report.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace clikora::razer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply that `request` accepts: the request echoed with status 0x02.
Report echo(const Report& request) {
  Report reply = request;
  // Byte 0 is the status; 0x02 is one of the two status values the acceptance test expects to
  // pass.
  reply[0] = 0x02;
  // Recomputing keeps the checksum valid, so a case that alters a field fails only because of that
  // field.
  reply[88] = checksum(reply);
  return reply;
}

TEST(RazerReport, RequestLayoutIsByteExact) {
  const Bytes arguments{0x01};
  const Report request = makeRequest(0x3F, stageTableRead, arguments);
  Report expected{};
  expected[1] = 0x3F;
  // Bytes 5 to 7 come from stageTableRead, not from the argument count: one argument still gives a
  // data size of 0x26.
  expected[5] = 0x26;
  expected[6] = 0x04;
  expected[7] = 0x86;
  expected[8] = 0x01;
  // The checksum is the XOR of bytes 2 to 87. Every other byte in this range is zero, so only the
  // four header and argument bytes remain.
  expected[88] = 0x26 ^ 0x04 ^ 0x86 ^ 0x01;
  EXPECT_EQ(request, expected);
}

TEST(RazerReport, ChecksumLeavesOutStatusTransactionAndTail) {
  Report report{};
  report[0] = 0xAA;
  report[1] = 0xBB;
  report[2] = 0x0F;
  report[87] = 0xF0;
  report[89] = 0xCC;
  // Bytes 0, 1 and 89 are left out of the XOR, so only 0x0F ^ 0xF0 = 0xFF remains, and byte 87 is
  // shown to be the last byte covered.
  EXPECT_EQ(checksum(report), 0xFF);
}

TEST(RazerReport, ArgumentsBeyondEightyAreDropped) {
  Bytes arguments(81, 0x11);
  arguments[80] = 0x77;
  const Report request = makeRequest(0xFF, stageTableWrite, arguments);
  // Bytes 8 to 87 hold exactly 80 arguments, so the 81st (0x77) never appears anywhere.
  for (std::size_t i = 8; i < 88; ++i) EXPECT_EQ(request[i], 0x11) << i;
  // 80 equal bytes cancel out; the header bytes 2 to 7 remain.
  EXPECT_EQ(request[88], 0x26 ^ 0x04 ^ 0x06);
  // The dropped argument does not spill into the byte after the checksum.
  EXPECT_EQ(request[89], 0x00);
}

TEST(RazerReport, ReplyAcceptance) {
  // Every case starts from a fresh valid echo of this request, so each case changes exactly one
  // thing.
  const Report request = makeRequest(0x1F, dpiRead, Bytes{0x00});
  struct Case {
    const char* name;
    void (*alter)(Report&);
    bool accepted;
  };
  const Case cases[] = {
      {"status 0x02", [](Report&) {}, true},
      {"status 0x01", [](Report& r) { r[0] = 0x01; }, true},
      {"status 0x00", [](Report& r) { r[0] = 0x00; }, false},
      {"status 0x03", [](Report& r) { r[0] = 0x03; }, false},
      {"status 0x05", [](Report& r) { r[0] = 0x05; }, false},
      {"other transaction id", [](Report& r) { r[1] = 0xFF; }, false},
      {"other data size",
       [](Report& r) {
         // Header changes recompute the checksum. The reply is then rejected only because size,
         // class or command id differ from the request.
         r[5] = 0x08;
         r[88] = checksum(r);
       },
       false},
      {"other class",
       [](Report& r) {
         r[6] = 0x05;
         r[88] = checksum(r);
       },
       false},
      {"other command id",
       [](Report& r) {
         // 0x86 is stageTableRead's command id, which differs from the dpiRead id this request
         // uses.
         r[7] = 0x86;
         r[88] = checksum(r);
       },
       false},
      {"one checksum bit off", [](Report& r) { r[88] ^= 0x01; }, false},
      {"data changed under the checksum", [](Report& r) { r[40] ^= 0x80; }, false},
      {"bytes 2 to 4 covered", [](Report& r) { r[3] = 0x01; }, false},
      {"last byte not checked", [](Report& r) { r[89] = 0x5A; }, true},
  };
  for (const auto& testCase : cases) {
    Report reply = echo(request);
    testCase.alter(reply);
    EXPECT_EQ(acceptsReply(request, reply), testCase.accepted) << testCase.name;
  }
  const Report good = echo(request);
  // A reply one byte short or one byte long is rejected even when its contents would match.
  EXPECT_FALSE(acceptsReply(request, Bytes(good.begin(), good.end() - 1)));
  Bytes longer(good.begin(), good.end());
  longer.push_back(0);
  EXPECT_FALSE(acceptsReply(request, longer));
}

TEST(RazerReport, BatteryPercent) {
  // The pairs fit raw × 100 / 255 rounded to nearest: 0x80 gives 50.2 → 50, 0x02 gives 0.78 → 1
  // and 0x01 gives 0.39 → 0.
  const std::pair<std::uint8_t, std::int64_t> cases[] = {
      {0xFF, 100}, {0x80, 50}, {0x02, 1}, {0x01, 0}, {0x00, 0}};
  for (const auto& [raw, percent] : cases) {
    Report reply{};
    reply[9] = raw;
    EXPECT_EQ(batteryPercent(reply), percent) << int(raw);
  }
}

TEST(RazerReport, DPIAndPollingRate) {
  Report reply{};
  reply[9] = 0x06;
  reply[10] = 0x40;
  // DPI is big-endian at bytes 9 and 10: 0x06 × 256 + 0x40 = 1600.
  EXPECT_EQ(dpi(reply), 1600);
  // A DPI of zero reads as unknown, not as 0.
  EXPECT_EQ(dpi(Report{}), std::nullopt);

  const std::pair<std::uint8_t, std::optional<std::int64_t>> rates[] = {
      {0x01, 1000}, {0x02, 500}, {0x08, 125}, {0x04, std::nullopt}, {0x00, std::nullopt}};
  for (const auto& [code, hz] : rates) {
    Report rateReply{};
    rateReply[8] = code;
    EXPECT_EQ(pollingRate(rateReply), hz) << int(code);
  }
  EXPECT_EQ(pollingRateValue(1000), 0x01);
  EXPECT_EQ(pollingRateValue(500), 0x02);
  EXPECT_EQ(pollingRateValue(125), 0x08);
  // 250 Hz has no code, so the encoder refuses it.
  EXPECT_EQ(pollingRateValue(250), std::nullopt);
}

// A stage table reply with the given active number, count and X values.
Report stageTable(std::uint8_t active, std::uint8_t count, const std::vector<std::uint16_t>& xs) {
  Report reply{};
  reply[9] = active;
  reply[10] = count;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    // Each entry is 7 bytes starting at byte 11: a 1-based index, X big-endian, Y big-endian and
    // two zero bytes. For example, entry k = 2 starts at byte 25.
    const std::size_t at = 11 + 7 * k;
    reply[at] = static_cast<std::uint8_t>(k + 1);
    reply[at + 1] = static_cast<std::uint8_t>(xs[k] >> 8);
    reply[at + 2] = static_cast<std::uint8_t>(xs[k] & 0xFF);
    reply[at + 3] = 0x12;  // Y is ignored
    reply[at + 4] = 0x34;
  }
  return reply;
}

TEST(RazerReport, StageTableSkipsZerosAndRepeatsAndReadsAtMostFive) {
  const std::vector<std::uint16_t> xs{800, 0, 1600, 800, 3200, 6400, 12800};
  // Only five entries are read (800, 0, 1600, 800, 3200); the zero and the repeated 800 are
  // dropped. Active 3 picks the third kept option, 3200, not the entry whose index byte is 3.
  EXPECT_EQ(dpiStages(stageTable(3, 7, xs)), (DPIStages{3200, {800, 1600, 3200}}));
  // Active numbers outside 1 to the kept count, here 4 and 0, give no active value.
  EXPECT_EQ(dpiStages(stageTable(4, 7, xs)), (DPIStages{std::nullopt, {800, 1600, 3200}}));
  EXPECT_EQ(dpiStages(stageTable(0, 7, xs)), (DPIStages{std::nullopt, {800, 1600, 3200}}));
  // Count 2 limits reading to 800 and 0, so only 800 is kept.
  EXPECT_EQ(dpiStages(stageTable(1, 2, xs)), (DPIStages{800, {800}}));
  EXPECT_EQ(dpiStages(stageTable(1, 3, {0, 0, 0})), (DPIStages{std::nullopt, {}}));
  // Count 255 still reads only five entries, all within the report.
  EXPECT_EQ(dpiStages(stageTable(255, 255, xs)).options.size(), 3U);
}

TEST(RazerReport, StageTableWriteArguments) {
  const auto arguments = stageTableArguments(1600, {800, 1600, 3200});
  // After three leading bytes (the second is the 1-based active position, the third is the count),
  // each stage has a 0-based index, X and Y as the same big-endian value, and two zeros, e.g. 3200
  // = 0x0C80.
  const Bytes expected{0x01, 0x02, 0x03,                          //
                       0x00, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00,  //
                       0x01, 0x06, 0x40, 0x06, 0x40, 0x00, 0x00,  //
                       0x02, 0x0C, 0x80, 0x0C, 0x80, 0x00, 0x00};
  EXPECT_EQ(arguments, expected);
  // The first occurrence is the active one.
  EXPECT_EQ((*stageTableArguments(800, {800, 1600, 800}))[1], 0x01);

  EXPECT_EQ(stageTableArguments(1200, {800, 1600}), std::nullopt);
  // Each value must fit in 16 bits and not be negative; the active value must be among the
  // options.
  EXPECT_EQ(stageTableArguments(800, {800, 70000}), std::nullopt);
  EXPECT_EQ(stageTableArguments(800, {800, -1}), std::nullopt);
  EXPECT_EQ(stageTableArguments(800, std::vector<std::int64_t>(256, 800)), std::nullopt);
}

TEST(RazerReport, StageTableWriteCarriesOneToFiveStages) {
  const std::vector<std::int64_t> five = {400, 800, 1600, 3200, 6400};
  ASSERT_TRUE(stageTableArguments(6400, five));
  // Byte 2 holds the stage count, here 5.
  EXPECT_EQ((*stageTableArguments(6400, five))[2], 5);
  EXPECT_EQ(stageTableArguments(400, {}), std::nullopt);
  for (const std::size_t count : {6U, 12U}) {
    std::vector<std::int64_t> options;
    for (std::size_t k = 1; k <= count; ++k) options.push_back(static_cast<std::int64_t>(k) * 400);
    // More than five stages is refused, the same cap the reader applies.
    EXPECT_EQ(stageTableArguments(400, options), std::nullopt) << count << " stages";
  }
}

}  // namespace
}  // namespace clikora::razer
