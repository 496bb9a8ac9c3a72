/*
 * Tests how SettingsStore saves and loads profiles and activity statistics through an in-memory
 * user defaults object that records every write. A swapped-in log sink collects log lines so tests
 * can count them. When a stored value can't be read, loading returns an empty result after first
 * copying that value under a backup key made from a prefix and the load time. Profiles leave the
 * original in place, while statistics are reset at once.
 */
#include "settings/settings_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "platform/sim/memory_user_defaults.hpp"

namespace clikora {
namespace {

using platform::Bytes;
using platform::DefaultsValue;

// A fixed time keeps backup keys predictable.
const Date kNow = Date::fromUnixSeconds(1797228000.25);

Bytes bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class SettingsStoreTest : public testing::Test {
 protected:
  // SetUp swaps in a capturing sink and TearDown restores the previous one, so log lines from
  // other tests are never collected.
  void SetUp() override {
    previousSink_ = setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override { setLogSink(previousSink_); }

  sim::MemoryUserDefaults defaults_;
  std::vector<std::string> lines_;

 private:
  LogSink previousSink_;
};

MouseProfile sampleProfile() {
  MouseProfile profile{Uuid::random(), "Desk", std::nullopt, MouseProfileSettings::defaults()};
  profile.settings.targetedButtons = {{25, 3, 200}};
  return profile;
}

TEST_F(SettingsStoreTest, ProfilesStoreAndLoadBack) {
  const std::vector<MouseProfile> profiles = {sampleProfile(), sampleProfile()};
  ASSERT_TRUE(SettingsStore::storeMouseProfiles(defaults_, profiles));
  // The list is stored as data (Bytes), not as text.
  ASSERT_TRUE(std::holds_alternative<Bytes>(*defaults_.object(Config::mouseProfilesKey)));
  EXPECT_EQ(SettingsStore::loadMouseProfiles(defaults_, kNow), profiles);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(SettingsStoreTest, MissingOrEmptyListLoadsEmptyWithoutBackup) {
  EXPECT_TRUE(SettingsStore::loadMouseProfiles(defaults_, kNow).empty());
  defaults_.setData(Config::mouseProfilesKey, bytes("[]"));
  // Clears the log of the setup write so that only writes made by loading are checked; an empty
  // list decodes fine and needs no backup.
  defaults_.clearWriteLog();
  EXPECT_TRUE(SettingsStore::loadMouseProfiles(defaults_, kNow).empty());
  EXPECT_TRUE(defaults_.writes().empty());
}

TEST_F(SettingsStoreTest, UnreadableListIsKeptUnderABackupKeyBeforeReplacement) {
  // Each value fails in a different way: a missing settings key, invalid UTF-8, truncated JSON,
  // valid text stored as a string instead of data, and a non-data type.
  const std::vector<DefaultsValue> unreadable = {
      DefaultsValue{bytes(R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Mine"}])")},
      DefaultsValue{bytes("[{\"name\":\"\xff\xfe\"}]")},
      DefaultsValue{bytes(R"([{"id":)")},
      DefaultsValue{std::string("[]")},  // text, not data
      DefaultsValue{true},
  };
  for (const DefaultsValue& stored : unreadable) {
    // A fresh store per case keeps each case's writes separate.
    sim::MemoryUserDefaults defaults;
    defaults.set(Config::mouseProfilesKey, stored);
    defaults.clearWriteLog();

    EXPECT_TRUE(SettingsStore::loadMouseProfiles(defaults, kNow).empty());

    const std::string backupKey =
        std::string(SettingsStore::mouseProfilesBackupKeyPrefix) + kNow.iso8601();
    const std::vector<sim::MemoryUserDefaults::Write> expected = {{backupKey, stored}};
    EXPECT_EQ(defaults.writes(), expected);
    // The original stays until the caller writes its replacement.
    EXPECT_EQ(defaults.object(Config::mouseProfilesKey), stored);
  }
  // One log line is written per unreadable value.
  ASSERT_EQ(lines_.size(), unreadable.size());
  EXPECT_NE(lines_.front().find("mouseProfiles.unreadable."), std::string::npos);
}

TEST_F(SettingsStoreTest, ListThatCannotBeEncodedLeavesTheStoredOneAlone) {
  defaults_.setData(Config::mouseProfilesKey, bytes("[]"));
  MouseProfile broken = sampleProfile();
  broken.settings.cmdScrollZoomCustomSpeed = std::numeric_limits<double>::quiet_NaN();
  defaults_.clearWriteLog();
  // NaN cannot be encoded, so storing fails before any write is made.
  EXPECT_FALSE(SettingsStore::storeMouseProfiles(defaults_, {broken}));
  EXPECT_TRUE(defaults_.writes().empty());
}

TEST_F(SettingsStoreTest, ActivityStatisticsStoreLoadAndBackup) {
  MouseActivityStats stats;
  stats.record(MouseActivityEvent::protectedClick(MouseActivityButton::left, 250, 200), kNow);
  ASSERT_TRUE(SettingsStore::storeMouseActivityStats(defaults_, stats));
  EXPECT_EQ(SettingsStore::loadMouseActivityStats(defaults_, kNow), stats);

  const DefaultsValue unreadable{bytes(R"({"protectedClicks":1})")};
  defaults_.set(SettingsStore::mouseActivityStatsKey, unreadable);
  defaults_.clearWriteLog();
  EXPECT_EQ(SettingsStore::loadMouseActivityStats(defaults_, kNow), MouseActivityStats{});
  const std::string backupKey =
      std::string(SettingsStore::mouseActivityStatsBackupKeyPrefix) + kNow.iso8601();
  // Unlike profiles, statistics are rewritten right after the backup, using the encoding of empty
  // statistics.
  const std::vector<sim::MemoryUserDefaults::Write> expected = {
      {backupKey, unreadable},
      {std::string(SettingsStore::mouseActivityStatsKey),
       DefaultsValue{bytes(*SettingsStore::encodeMouseActivityStats(MouseActivityStats{}))}}};
  EXPECT_EQ(defaults_.writes(), expected);
  EXPECT_EQ(lines_.size(), 1u);
}

// Over three loads a minute apart, only one backup is made: the first load replaces the value with
// empty statistics, which the later loads read without trouble.
TEST_F(SettingsStoreTest, UnreadableStatisticsAreKeptOnceOverManyStarts) {
  const std::vector<DefaultsValue> unreadable = {
      DefaultsValue{bytes(R"({"protectedClicks":1})")},
      DefaultsValue{bytes("{\"logs\":[\"\xff")},
      DefaultsValue{std::string("{}")},
      DefaultsValue{std::int64_t{7}},
  };
  for (const DefaultsValue& stored : unreadable) {
    sim::MemoryUserDefaults defaults;
    defaults.set(SettingsStore::mouseActivityStatsKey, stored);

    for (int start = 0; start < 3; ++start) {
      // Each start uses a different time, so a repeated backup would appear under a distinct key
      // and be counted.
      EXPECT_EQ(SettingsStore::loadMouseActivityStats(defaults, kNow.adding(60.0 * start)),
                MouseActivityStats{});
    }

    std::vector<std::string> backups;
    for (const auto& write : defaults.writes())
      if (write.key.starts_with(SettingsStore::mouseActivityStatsBackupKeyPrefix))
        backups.push_back(write.key);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(defaults.object(backups.front()), stored);
  }
  // One log line per stored value, not one per start.
  EXPECT_EQ(lines_.size(), unreadable.size());
}

TEST_F(SettingsStoreTest, MissingStatisticsLoadEmpty) {
  EXPECT_EQ(SettingsStore::loadMouseActivityStats(defaults_, kNow), MouseActivityStats{});
  // A missing key loads empty statistics without writing anything.
  EXPECT_TRUE(defaults_.writes().empty());
}

}  // namespace
}  // namespace clikora
