// Hostile stored documents: every kept input (including each crash the fuzzers
// ever found) must decode or fail cleanly, and a document that decodes must
// write back to one that decodes to the same value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_store.hpp"

namespace clikora {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const char* folder) {
  std::vector<fs::path> paths;
  const fs::path dir = fs::path(CLIKORA_SETTINGS_REGRESSION_DIR) / folder;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RegressionInputsTest, KeptProfileInputs) {
  const auto paths = inputsIn("profiles");
  ASSERT_FALSE(paths.empty());
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const auto decoded = SettingsStore::decodeMouseProfiles(contents(path));
    if (!decoded) continue;
    const auto encoded = SettingsStore::encodeMouseProfiles(*decoded);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(SettingsStore::decodeMouseProfiles(*encoded), decoded);
  }
}

TEST(RegressionInputsTest, KeptActivityInputs) {
  const auto paths = inputsIn("activity");
  ASSERT_FALSE(paths.empty());
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const auto decoded = SettingsStore::decodeMouseActivityStats(contents(path));
    if (!decoded) continue;
    const auto encoded = SettingsStore::encodeMouseActivityStats(*decoded);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(SettingsStore::decodeMouseActivityStats(*encoded), decoded);
  }
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(RegressionInputsTest, HostileDocumentsFailCleanly) {
  const std::string failing[] = {
      "",
      "[",
      "\xef\xbb\xbf[]x",
      nested(100000),
      R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"x","settings":)" + nested(5000) +
          "}]",
      "[\"\xc3\x28\"]",
      "[1e400]",
      R"({"protectedClicks":1e400})",
      "null",
      std::string("[\0]", 3),
  };
  for (const auto& text : failing) {
    EXPECT_EQ(SettingsStore::decodeMouseProfiles(text), std::nullopt);
    EXPECT_EQ(SettingsStore::decodeMouseActivityStats(text), std::nullopt);
  }
}

// A huge stored log loads (in linear time) and shrinks to the limit at the next
// record. The benchmark decodes a million entries; here a smaller count keeps the
// sanitizer build quick.
TEST(RegressionInputsTest, HugeLogLoadsAndTrimsAtTheNextRecord) {
  std::string text =
      R"({"protectedClicks":9223372036854775807,"preventedDoubleClicks":0,"leftClicks":0,)"
      R"("rightClicks":0,"middleClicks":0,"sideClicks":0,"logs":[)";
  const std::string entry =
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":-1e300,"button":"left",)"
      R"("kind":"protectedClick","gapMs":-9223372036854775808,"debounceTimeMs":0})";
  constexpr std::size_t kEntries = 20000;
  text.reserve(text.size() + kEntries * (entry.size() + 1) + 2);
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (i > 0) text += ',';
    text += entry;
  }
  text += "]}";

  auto stats = SettingsStore::decodeMouseActivityStats(text);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->logs.size(), kEntries);
  stats->record(MouseActivityEvent::protectedClick(MouseActivityButton::left, 1, 200), Date{0});
  EXPECT_EQ(stats->logs.size(), MouseActivityStats::maxLogEntries);
  EXPECT_EQ(stats->protectedClicks, 9223372036854775807);
}

}  // namespace
}  // namespace clikora
