/*
 * Checks the SteelSeries frame builders and the reply decoder against fixed byte layouts, table by
 * table. Version 1 frames are 32 bytes and versions 2 and 3 are 64, and each builder gives no
 * frame for version 4. The DPI and polling-rate builders also refuse values that do not fit the
 * byte they would fill. The round-trip test ties dpiFrame to decodeSettings by feeding an encoded
 * byte back as a reply.
 */
#include "drivers/steelseries/steelseries_frames.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace clikora::steelseries {
namespace {

// A frame of `size` zero bytes with the given bytes set.
Bytes frame(std::size_t size, std::map<std::size_t, std::uint8_t> set) {
  // Unset bytes stay zero, so each expected frame lists only the bytes that differ from zero.
  Bytes bytes(size, 0x00);
  for (const auto& [index, value] : set) bytes[index] = value;
  return bytes;
}

TEST(SteelSeriesFrames, DPIFrames) {
  struct Case {
    const char* name;
    std::int64_t version;
    std::int64_t dpi;
    std::int64_t stage;
    std::optional<std::int64_t> step;
    std::vector<std::int64_t> options;
    std::optional<Bytes> expected;
  };
  const std::vector<std::int64_t> three{400, 800, 1600};
  // With a step, the expected DPI byte is dpi / step − 1: 1600 / 100 − 1 = 15 (0x0F) and 800 / 50
  // − 1 = 15. A result below zero (50 / 100 − 1 = −1) or above 255 (30000 / 100 − 1 = 299) gives
  // no frame. Version 1 without a step uses the value's position in the options counted from the
  // end, so 1600 is 1 and 400 is 3; a value not among them gives none, and version 2 needs a step.
  const Case cases[] = {
      {"v2 step 100", 2, 1600, 0, 100, {}, frame(64, {{1, 0x53}, {3, 0x01}, {4, 0x0F}, {7, 0x42}})},
      {"v3 step 50", 3, 800, 1, 50, {}, frame(64, {{1, 0x03}, {3, 0x02}, {4, 0x0F}, {6, 0x42}})},
      {"v1 step", 1, 800, 0, 100, {}, frame(32, {{1, 0x03}, {2, 0x01}, {3, 0x07}})},
      {"v1 middle option", 1, 800, 0, std::nullopt, three,
       frame(32, {{1, 0x03}, {2, 0x01}, {3, 0x02}})},
      {"v1 first option", 1, 400, 0, std::nullopt, three,
       frame(32, {{1, 0x03}, {2, 0x01}, {3, 0x03}})},
      {"v1 last option", 1, 1600, 0, std::nullopt, three,
       frame(32, {{1, 0x03}, {2, 0x01}, {3, 0x01}})},
      {"v1 not an option", 1, 1200, 0, std::nullopt, three, std::nullopt},
      {"v2 without a step", 2, 800, 0, std::nullopt, three, std::nullopt},
      {"value above a byte", 2, 30000, 0, 100, {}, std::nullopt},
      {"value below zero", 2, 50, 0, 100, {}, std::nullopt},
      {"step of zero", 2, 800, 0, 0, {}, std::nullopt},
      {"negative step", 3, 800, 0, -50, {}, std::nullopt},
      {"version 4", 4, 800, 0, 100, {}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dpiFrame(c.version, c.dpi, c.stage, c.step, c.options), c.expected) << c.name;
}

TEST(SteelSeriesFrames, PollingRateFrames) {
  struct Case {
    std::int64_t version;
    std::int64_t hz;
    std::optional<Bytes> expected;
  };
  // Version 3 sends 1000 / hz, so 4 Hz gives 250 (0xFA) while 2 Hz would need 500 and is refused;
  // versions 1 and 2 take a fixed code per rate, and zero or negative rates give no frame.
  const Case cases[] = {
      {1, 1000, frame(32, {{1, 0x04}, {3, 0x01}})},
      {1, 250, frame(32, {{1, 0x04}, {3, 0x03}})},
      {1, 125, frame(32, {{1, 0x04}, {3, 0x04}})},
      {1, 200, std::nullopt},  // divides 1000 but has no code
      {2, 500, frame(64, {{1, 0x54}, {3, 0x02}})},
      {2, 300, std::nullopt},
      {3, 1000, frame(64, {{1, 0x04}, {3, 0x01}})},
      {3, 4, frame(64, {{1, 0x04}, {3, 0xFA}})},
      {3, 2, std::nullopt},  // 500 does not fit a byte
      {2, 0, std::nullopt},
      {2, -500, std::nullopt},
      {4, 1000, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pollingRateFrame(c.version, c.hz), c.expected) << c.version << " " << c.hz;
}

TEST(SteelSeriesFrames, SaveFramesAndCommands) {
  // Version 2 has its own save, probe and settings command bytes, while versions 1 and 3 share the
  // save and probe bytes.
  EXPECT_EQ(saveFrame(1), frame(32, {{1, 0x09}}));
  EXPECT_EQ(saveFrame(2), frame(64, {{1, 0x59}}));
  EXPECT_EQ(saveFrame(3), frame(64, {{1, 0x09}}));
  EXPECT_EQ(probeCommand(2), 0x90);
  EXPECT_EQ(probeCommand(1), 0x10);
  EXPECT_EQ(probeCommand(3), 0x10);
  EXPECT_EQ(settingsCommand(2), 0x92);
  EXPECT_EQ(settingsCommand(3), 0x16);
}

TEST(SteelSeriesFrames, SettingsReplies) {
  struct Case {
    const char* name;
    std::int64_t version;
    Bytes reply;
    std::optional<Settings> expected;
    std::optional<std::int64_t> dpiStep;  // none: the mouse has no step
  };
  // For version 2, byte 1 picks the stage, 1 for stage 0 and 2 for stage 1, clamped so 0 reads as
  // stage 0 and 5 as stage 1; stage 0 reads its DPI byte from index 2 and stage 1 from index 4.
  // The expected DPI is (byte + 1) × step, with 100 when no step is given: (7 + 1) × 50 = 400,
  // (255 + 1) × 100 = 25600. A step of 0 leaves the DPI unknown, version 3 takes the stage from
  // byte 0 with no DPI, and a 31-byte reply decodes to nothing.
  const Case cases[] = {
      {"v2 stage 1", 2, frame(64, {{1, 0x02}, {2, 0x07}, {4, 0x0F}}), Settings{1, 1600},
       std::nullopt},
      {"v2 step 50", 2, frame(64, {{1, 0x01}, {2, 0x07}}), Settings{0, 400}, 50},
      {"v2 step 100", 2, frame(64, {{1, 0x01}, {2, 0x07}}), Settings{0, 800}, 100},
      {"v2 unusable step", 2, frame(64, {{1, 0x01}, {2, 0x07}}), Settings{0, std::nullopt}, 0},
      {"v2 stage 0", 2, frame(64, {{1, 0x01}, {2, 0x07}, {4, 0x0F}}), Settings{0, 800},
       std::nullopt},
      {"v2 stage byte 0 held at 0", 2, frame(32, {{1, 0x00}, {2, 0x03}}), Settings{0, 400},
       std::nullopt},
      {"v2 stage byte 5 held at 1", 2, frame(32, {{1, 0x05}, {4, 0xFF}}), Settings{1, 25600},
       std::nullopt},
      {"v3 stage from byte 0", 3, frame(64, {{0, 0x02}, {1, 0x09}}), Settings{1, std::nullopt},
       std::nullopt},
      {"v3 stage byte 0", 3, frame(64, {}), Settings{0, std::nullopt}, std::nullopt},
      {"short reply", 2, Bytes(31, 0x02), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeSettings(c.version, c.reply, c.dpiStep), c.expected) << c.name;
}

TEST(SteelSeriesFrames, EveryEncodedDPIDecodesToItself) {
  // The step itself is the smallest DPI tried; the encoded byte 4 is put into byte 2 of a reply
  // whose byte 1 is 1, where stage 0 reads it back.
  for (const std::int64_t step : {50, 100}) {
    for (const std::int64_t dpi :
         {step, std::int64_t{400}, std::int64_t{1600}, std::int64_t{12800}}) {
      const auto encoded = dpiFrame(2, dpi, 0, step, {});
      ASSERT_TRUE(encoded) << dpi;
      auto reply = frame(64, {{1, 0x01}, {2, (*encoded)[4]}});
      EXPECT_EQ(decodeSettings(2, reply, step)->dpi, dpi) << "step " << step;
    }
  }
}

TEST(SteelSeriesFrames, DPIEncodingNeedsAPositiveStepOrVersionOnePositions) {
  // Version 1 can encode without a step through its option positions, but a step that is given
  // must be above zero, and version 4 never encodes.
  EXPECT_TRUE(hasDPIEncoding(1, std::nullopt));
  EXPECT_TRUE(hasDPIEncoding(2, 50));
  EXPECT_TRUE(hasDPIEncoding(3, 100));
  EXPECT_FALSE(hasDPIEncoding(2, std::nullopt));
  EXPECT_FALSE(hasDPIEncoding(3, std::nullopt));
  EXPECT_FALSE(hasDPIEncoding(1, 0));
  EXPECT_FALSE(hasDPIEncoding(2, -100));
  EXPECT_FALSE(hasDPIEncoding(4, 100));
}

}  // namespace
}  // namespace clikora::steelseries
