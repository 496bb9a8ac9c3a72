#include "drivers/logitech/hidpp_onboard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace clikora::hidpp {
namespace {

// The records as a mouse sends them, refused where they do not fit; the driver's
// use of them is covered by the lighting tests against the simulated mouse.
TEST(HidppOnboardRecords, DescriptionNamesAUsableLayoutOrNothing) {
  struct Case {
    const char* name;
    Bytes reply;
    std::optional<OnboardDescription> expected;
  };
  const std::vector<Case> cases = {
      {"four profiles", {1, 4, 1, 4, 0, 0, 8, 0x00, 0xFF}, OnboardDescription{4, 8, 255}},
      {"profiles capped", {1, 1, 1, 40, 0, 0, 8, 0x10, 0x00}, OnboardDescription{16, 8, 4096}},
      {"cut short", {1, 4, 1, 4, 0, 0, 8, 0x00}, std::nullopt},
      {"other memory model", {2, 4, 1, 4, 0, 0, 8, 0x00, 0xFF}, std::nullopt},
      {"other profile format", {1, 6, 1, 4, 0, 0, 8, 0x00, 0xFF}, std::nullopt},
      {"no profiles", {1, 4, 1, 0, 0, 0, 8, 0x00, 0xFF}, std::nullopt},
      {"sector too small", {1, 4, 1, 4, 0, 0, 8, 0x00, 0xFE}, std::nullopt},
      {"sector too large", {1, 4, 1, 4, 0, 0, 8, 0x10, 0x01}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(onboardDescription(c.reply), c.expected) << c.name;
}

TEST(HidppOnboardRecords, DirectoryEntryNamesASectorWithinTheDirectory) {
  const OnboardDescription layout{4, 8, 255};
  Bytes directory(255, 0xFF);
  directory[1] = 0x03;  // profile 0: sector 3
  directory[4] = 0x00;
  directory[5] = 0x09;  // profile 1: past the 8 sectors
  directory[8] = 0x00;
  directory[9] = 0x00;  // profile 2: empty
  directory[0] = 0x00;
  EXPECT_EQ(onboardProfileSector(directory, 0, layout), 3);
  EXPECT_EQ(onboardProfileSector(directory, 1, layout), std::nullopt);
  EXPECT_EQ(onboardProfileSector(directory, 2, layout), std::nullopt);
  EXPECT_EQ(onboardProfileSector(directory, 3, layout), std::nullopt);  // 0xFFFF
  EXPECT_EQ(onboardProfileSector(directory, 4, layout), std::nullopt);  // past the profiles
  // A directory shorter than its entry is refused, not read past.
  EXPECT_EQ(onboardProfileSector(Bytes{0x00, 0x03, 0x01, 0x00, 0x00}, 1, layout), std::nullopt);
}

TEST(HidppOnboardRecords, EffectRecordsLiveInTwoCopiesPerSlot) {
  Bytes profile(255, 0x00);
  const Bytes record = {0x01, 0x12, 0x34, 0x56, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(setOnboardEffectRecord(profile, record, 1));
  EXPECT_EQ(Bytes(profile.begin() + 219, profile.begin() + 230), record);
  EXPECT_EQ(Bytes(profile.begin() + 241, profile.begin() + 252), record);
  EXPECT_EQ(onboardEffectRecord(profile, 1), record);

  Bytes tooShort(240, 0x00);
  EXPECT_FALSE(setOnboardEffectRecord(tooShort, record, 1));
  EXPECT_EQ(tooShort, Bytes(240, 0x00));
  EXPECT_FALSE(setOnboardEffectRecord(profile, Bytes(10, 0x00), 0));
  EXPECT_EQ(onboardEffectRecord(Bytes(218, 0x00), 0), std::nullopt);
}

TEST(HidppOnboardRecords, SectorIsIntactOnlyWithItsCRC) {
  // CRC-16/CCITT-FALSE of "123456789" is 0x29B1.
  Bytes sector = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x29, 0xB1};
  EXPECT_TRUE(onboardSectorIntact(sector));
  sector[3] ^= 0x01;
  EXPECT_FALSE(onboardSectorIntact(sector));
  EXPECT_FALSE(onboardSectorIntact(Bytes{0xFF}));
}

}  // namespace
}  // namespace clikora::hidpp
