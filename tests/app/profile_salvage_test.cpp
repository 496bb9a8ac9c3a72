// A settings file whose profile list holds a broken profile: loading keeps the
// profiles that read, the other settings and the stored list as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/profile_library.hpp"
#include "base/json.hpp"
#include "platform/linux/file_user_defaults.hpp"
#include "platform/temp_directory.hpp"
#include "platform/user_defaults_document.hpp"
#include "settings/config.hpp"
#include "settings/settings_store.hpp"
#include "support/log_capture.hpp"

namespace clikora::testing {
namespace {

using platform::Bytes;
using platform::DefaultsMap;
using platform::DefaultsValue;
using platform::FileUserDefaults;

// A fixed load time, because the backup key checked at the end is built from its iso8601 text.
const Date kNow = Date::fromUnixSeconds(1797228000.25);

// The id text must parse, since the optional from Uuid::parse is dereferenced without a check; the
// profile gets no icon and the default settings.
MouseProfile profile(const char* id, std::string name) {
  MouseProfile made{*Uuid::parse(id), std::move(name), std::nullopt,
                    MouseProfileSettings::defaults()};
  return made;
}

const MouseProfile kWork = profile("3F2504E0-4F89-41D3-9A0C-0305E82C3301", "Work");
const MouseProfile kOffice = profile("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "Office");
// Games differs from the defaults in its icon, smooth scrolling and one targeted button, so the
// equality checks below show that a salvaged profile keeps every field, not just its id and name.
const MouseProfile kGames = [] {
  MouseProfile games = profile("A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", "Games");
  games.iconName = "gamecontroller";
  games.settings.smoothScrollEnabled = true;
  games.settings.targetedButtons = {{4, 3, 120}};
  return games;
}();

// The exact JSON the encoder writes for one profile; the broken cases edit this text, so every
// other key stays as it would be stored.
std::string text(const MouseProfile& stored) {
  return json::dump(json::encodeAny(stored));
}

// The profile's text with one piece of it replaced.
std::string broken(const MouseProfile& stored, const std::string& from, const std::string& to) {
  std::string result = text(stored);
  // Only the first occurrence is replaced; if the piece is absent, the test fails here and the
  // text comes back unchanged.
  const auto at = result.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) result.replace(at, from.size(), to);
  return result;
}

// Joins already-encoded elements into a JSON array; a comma goes in once the result holds more
// than "[", so {a, b} gives "[a,b]" and {} gives "[]".
std::string list(const std::vector<std::string>& elements) {
  std::string result = "[";
  for (const auto& element : elements) result += (result.size() > 1 ? "," : "") + element;
  return result + "]";
}

Bytes bytes(const std::string& value) {
  return {value.begin(), value.end()};
}

std::vector<std::string> namesOf(const std::vector<MouseProfile>& profiles) {
  std::vector<std::string> names;
  for (const auto& each : profiles) names.push_back(each.name);
  return names;
}

// Any error line the store reports fails the test, so loading a damaged list must not count as a
// store error.
FileUserDefaults::Options synchronousIn(const std::filesystem::path& directory) {
  FileUserDefaults::Options options;
  options.directory = directory;
  options.errorSink = [](std::string_view line) { ADD_FAILURE() << line; };
  return options;
}

// Each case stores a profile list that only partly reads, loads it once, and checks three things:
// which profiles survive, which one is active, and what the settings file holds afterwards.
TEST(ProfileSalvageTest, OneBrokenProfileLosesOnlyItself) {
  // The name fragment that three cases swap out of the Office profile's text.
  const std::string oddName = R"("name":"Office")";
  struct Case {
    const char* what;
    std::string stored;
    const MouseProfile* active;
    std::vector<std::string> names;
    std::string activeName;
  };
  // When the stored active profile is lost, the active one becomes the first survivor: Work in the
  // preset case. The cut list ends 20 characters into the Work element, so only the complete Games
  // element survives. When nothing reads, or the value is not a list, a single "Default" profile
  // replaces the whole list.
  const Case cases[] = {
      {"a number as a name",
       list({text(kWork), broken(kOffice, oddName, R"("name":42)"), text(kGames)}),
       &kGames,
       {"Work", "Games"},
       "Games"},
      {"an unknown preset",
       list({text(kWork),
             broken(kOffice, R"("smoothScrollSpeed":"medium")", R"("smoothScrollSpeed":"turbo")"),
             text(kGames)}),
       &kOffice,
       {"Work", "Games"},
       "Work"},
      {"a lone surrogate in a name",
       list({text(kWork), broken(kOffice, oddName, R"("name":"Off\ud800ice")"), text(kGames)}),
       &kGames,
       {"Work", "Games"},
       "Games"},
      {"a byte that is no UTF-8 in a name",
       list({broken(kOffice, oddName, "\"name\":\"Off\xff\""), text(kWork), text(kGames)}),
       &kWork,
       {"Work", "Games"},
       "Work"},
      {"a list cut short",
       list({text(kGames), text(kWork)}).substr(0, text(kGames).size() + 20),
       &kGames,
       {"Games"},
       "Games"},
      {"a missing key in every profile",
       list({broken(kWork, R"("id":)", R"("ident":)"), broken(kGames, R"("name":)", R"("n":)")}),
       &kGames,
       {"Default"},
       "Default"},
      {"one profile, not a list", text(kGames), &kGames, {"Default"}, "Default"},
  };
  // Each case gets its own folder, so nothing written by one case is seen by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory folder;
    // Keys unrelated to profiles are stored too, so the end of the loop can check that loading
    // leaves them as they were.
    const DefaultsMap stored = {
        {"mouseProfiles", DefaultsValue{bytes(c.stored)}},
        {"activeMouseProfileID", DefaultsValue{c.active->id.toString()}},
        {"appTheme", DefaultsValue{std::string("dark")}},
        {"isActivated", DefaultsValue{true}},
        {"com.orvane.Presswick.selectedMouseDeviceID", DefaultsValue{std::string("usb:046d:c08b")}},
    };
    writeFile(folder.path() / FileUserDefaults::kFileName,
              platform::encodeDefaultsDocument(stored));

    // The load must log exactly one line per case, whether it drops one profile or all of them.
    LogCapture log;
    LoadedMouseProfiles loaded;
    {
      // The store lives only for the load; the checks below read a fresh store opened over the
      // same folder.
      FileUserDefaults defaults(synchronousIn(folder.path()));
      loaded = ProfileLibrary::load(defaults, false, kNow);
    }
    EXPECT_EQ(namesOf(loaded.profiles), c.names);
    std::optional<std::string> activeName;
    // activeName stays empty if the active id names no loaded profile, and the comparison with the
    // expected name then fails.
    for (const auto& each : loaded.profiles)
      if (each.id == loaded.activeID) activeName = each.name;
    EXPECT_EQ(activeName, c.activeName);
    // Office never survives in these cases, so only Games and Work are compared field by field.
    for (const auto& each : loaded.profiles) {
      // A profile that reads keeps all of itself.
      if (each.id == kGames.id) {
        EXPECT_EQ(each, kGames);
      } else if (each.id == kWork.id) {
        EXPECT_EQ(each, kWork);
      }
    }
    EXPECT_EQ(log.lines().size(), 1U);

    // On disk: the list that loaded and its active profile, the unreadable list
    // as it was under its backup key, and every other setting untouched.
    FileUserDefaults reopened(synchronousIn(folder.path()));
    // The rewritten list must decode to exactly what loading returned.
    const auto storedList = reopened.dataValue(Config::mouseProfilesKey);
    ASSERT_TRUE(storedList);
    EXPECT_EQ(
        SettingsStore::decodeMouseProfiles(std::string(storedList->begin(), storedList->end())),
        loaded.profiles);
    EXPECT_EQ(reopened.stringValue(Config::activeMouseProfileIDKey), loaded.activeID.toString());
    // The backup key is the prefix followed by the load time's iso8601 text, so the fixed kNow
    // lets the test name it.
    const std::string backupKey =
        std::string(SettingsStore::mouseProfilesBackupKeyPrefix) + kNow.iso8601();
    // The backup keeps the stored bytes as they were, even when they do not parse as a list.
    EXPECT_EQ(reopened.object(backupKey), DefaultsValue{bytes(c.stored)});
    for (const auto& [key, value] : stored) {
      // These two keys are rewritten by loading and were checked above.
      if (key == Config::mouseProfilesKey || key == Config::activeMouseProfileIDKey) continue;
      EXPECT_EQ(reopened.object(key), value) << key;
    }
  }
}

}  // namespace
}  // namespace clikora::testing
