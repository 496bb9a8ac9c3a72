/*
 * Tests the profile rules in two ways. ProfileLibrary's name repair and unique naming are called
 * as plain functions. AppState's profile operations (loading, adding, renaming, deleting,
 * selecting, and writing setting changes) go through the AppStateTest fixture. Fixture tests seed
 * the store with storeProfiles, build the model with makeState, then compare the in-memory state
 * with what the store holds, using storedProfiles, stringValue and the writesTo counts taken after
 * clearWriteLog. The deletion test builds its own store and model for each case, so every case
 * starts from unused storage.
 */
#include <gtest/gtest.h>

#include "app/profile_library.hpp"
#include "app_fixture.hpp"

namespace clikora::testing {
namespace {

using ProfileTest = AppStateTest;

std::vector<std::string> namesOf(const std::vector<MouseProfile>& profiles) {
  std::vector<std::string> names;
  for (const auto& profile : profiles) names.push_back(profile.name);
  return names;
}

// Repair trims edge whitespace, including non-breaking and em spaces. It turns an inner line
// break, even "\r\n", into one space and cuts names to 64 characters. A blank name at position N
// (counted from 1) becomes "Mouse N", except at position 1, where it becomes "Default". Repeated
// names are kept as they are.
TEST(ProfileLibraryTest, RepairGivesBlankNamesTheirPositionAndKeepsRepeats) {
  struct Case {
    std::vector<std::string> stored;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"  Work  ", "", "\n"}, {"Work", "Mouse 2", "Mouse 3"}},
      {{" \t", "Games"}, {"Default", "Games"}},
      {{"Work", "Work"}, {"Work", "Work"}},
      {{"\u00a0Caf\u00e9\u2003"}, {"Caf\u00e9"}},
      {{"Home\r\nOffice", std::string(80, 'w')}, {"Home Office", std::string(64, 'w')}},
  };
  for (const Case& c : cases) {
    std::vector<MouseProfile> profiles;
    for (const auto& name : c.stored)
      profiles.push_back({Uuid::random(), name, std::nullopt, MouseProfileSettings{}});
    const auto repaired = ProfileLibrary::repaired(profiles);
    EXPECT_EQ(namesOf(repaired), c.expected);
    for (std::size_t i = 0; i < repaired.size(); ++i) {
      // Repair keeps the count, the order and every id; only names and settings change.
      EXPECT_EQ(repaired[i].id, profiles[i].id);
      EXPECT_EQ(repaired[i].settings.safariNavigationEnabled, false);  // normalized
    }
  }
}

// uniqueName trims and flattens the proposal and turns a blank one into "Mouse". On an exact,
// case-sensitive clash it appends " N", counting from 2 to the first free number, and shortens the
// base so the result fits in 64 characters.
TEST(ProfileLibraryTest, UniqueNamesCountUpFromTwoAndCompareExactly) {
  struct Case {
    std::vector<std::string> existing;
    std::string proposed;
    std::string expected;
  };
  // Worked cases: "Mouse 3" clashing gives "Mouse 3 2", because the trailing number is not bumped.
  // Seventy a's are cut to 64, clash, and give 62 a's plus " 2". In the last case, cutting to 62
  // leaves a trailing space, which is trimmed, so the result is 61 a's plus " 2" (63 characters).
  const Case cases[] = {
      {{"Default", "Mouse 2"}, "Mouse 3", "Mouse 3"},
      {{"Default", "Mouse 3"}, "Mouse 3", "Mouse 3 2"},
      {{"Work", "Work 2"}, " Work ", "Work 3"},
      {{"Default"}, "   ", "Mouse"},
      {{"Mouse", "Mouse 2"}, "\n", "Mouse 3"},
      {{"Default"}, "default", "default"},
      {{"Default"}, "Left\thand\n", "Left hand"},
      {{std::string(64, 'a')}, std::string(70, 'a'), std::string(62, 'a') + " 2"},
      {{std::string(64, 'a'), std::string(62, 'a') + " 2"},
       std::string(64, 'a'),
       std::string(62, 'a') + " 3"},
      // Shortening leaves no space before the number.
      {{std::string(61, 'a') + " bc"}, std::string(61, 'a') + " bc", std::string(61, 'a') + " 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    std::vector<MouseProfile> profiles;
    for (const auto& name : c.existing)
      profiles.push_back({Uuid::random(), name, std::nullopt, MouseProfileSettings{}});
    EXPECT_EQ(ProfileLibrary::uniqueName(profiles, c.proposed), c.expected);
  }
}

// The stored active id names no profile, so loading activates the first profile and writes that
// choice back.
TEST_F(ProfileTest, LoadingRepairsTheListAndFallsBackToTheFirstProfile) {
  std::vector<MouseProfile> stored = {profileNamed("  Work  "), profileNamed(""),
                                      profileNamed("\n")};
  storeProfiles(stored, Uuid::random());  // names no profile
  makeState();

  EXPECT_EQ(namesOf(state->mouseProfiles),
            (std::vector<std::string>{"Work", "Mouse 2", "Mouse 3"}));
  EXPECT_EQ(*state->activeMouseProfileID, stored[0].id);
  EXPECT_EQ(defaults.stringValue("activeMouseProfileID"), stored[0].id.toString());
  // The repaired names were written back to the store, not just kept in memory.
  EXPECT_EQ(namesOf(storedProfiles()), namesOf(state->mouseProfiles));
}

// An empty stored list counts as no list, so the state is migrated from the older per-setting keys
// into one profile named "Default" with the default icon.
TEST_F(ProfileTest, AnEmptyStoredListIsMigratedFromTheOlderKeys) {
  defaults.setData("mouseProfiles", platform::Bytes{'[', ']'});
  defaults.setBool("smoothScrollEnabled", true);
  makeState();
  ASSERT_EQ(state->mouseProfiles->size(), 1U);
  EXPECT_EQ(state->mouseProfiles->front().name, "Default");
  EXPECT_EQ(state->mouseProfiles->front().iconName, "brand_logitech");
  // The older flat smoothScrollEnabled value is carried into the migrated profile.
  EXPECT_TRUE(*state->smoothScrollEnabled);
  EXPECT_EQ(storedProfiles(), *state->mouseProfiles);
}

// Adding a profile stops detection, activates the new profile with default settings, and stores
// both the list and the active id.
TEST_F(ProfileTest, AddingPicksAFreeNameAndAppliesDefaults) {
  MouseProfile first = profileNamed("Default");
  MouseProfile second = profileNamed("Mouse 3");
  second.settings.smoothScrollEnabled = true;
  storeProfiles({first, second}, second.id);
  makeState();
  state->isDetecting = true;

  const Uuid added = state->addMouseProfile();
  EXPECT_EQ(namesOf(state->mouseProfiles),
            (std::vector<std::string>{"Default", "Mouse 3", "Mouse 3 2"}));
  EXPECT_EQ(*state->activeMouseProfileID, added);
  EXPECT_EQ(state->mouseProfiles->back().iconName, "brand_logitech");
  // The previously active profile had smooth scrolling on; the new profile's defaults switch it
  // off.
  EXPECT_FALSE(*state->smoothScrollEnabled);
  EXPECT_FALSE(*state->isDetecting);
  EXPECT_EQ(interceptor.detectionStops, 1);
  EXPECT_EQ(defaults.stringValue("activeMouseProfileID"), added.toString());
  EXPECT_EQ(namesOf(storedProfiles()), namesOf(state->mouseProfiles));
}

// While renaming, the active profile's own name does not count as a clash. A blank new name is
// ignored and nothing is written.
TEST_F(ProfileTest, RenamingKeepsTheActiveProfileOutOfTheComparison) {
  MouseProfile work = profileNamed("Work");
  MouseProfile other = profileNamed("Default");
  storeProfiles({work, other}, work.id);
  makeState();
  defaults.clearWriteLog();

  state->renameActiveMouseProfile("  Default  ");
  EXPECT_EQ(state->activeMouseProfileName(), "Default 2");
  // Renaming to the name it already has matches only itself, so no " 2" is added a second time.
  state->renameActiveMouseProfile("Default 2");
  EXPECT_EQ(state->activeMouseProfileName(), "Default 2");
  EXPECT_EQ(writesTo("mouseProfiles"), 2U);

  state->renameActiveMouseProfile(" \n ");
  EXPECT_EQ(state->activeMouseProfileName(), "Default 2");
  EXPECT_EQ(writesTo("mouseProfiles"), 2U);

  state->renameActiveMouseProfile("Home\nOffice");
  EXPECT_EQ(state->activeMouseProfileName(), "Home Office");

  // An empty icon is allowed; it is stored as empty rather than replaced with a default.
  state->updateActiveMouseProfileIcon("");
  EXPECT_EQ(state->mouseProfiles->front().iconName, "");
  EXPECT_EQ(storedProfiles().front().icon(), "");
}

// Renaming by id makes the name unique among the other profiles and does not change which profile
// is active.
TEST_F(ProfileTest, RenamingByIdLeavesTheActiveProfileAlone) {
  MouseProfile work = profileNamed("Work");
  MouseProfile games = profileNamed("Games");
  MouseProfile home = profileNamed("Home");
  storeProfiles({work, games, home}, work.id);
  makeState();

  state->renameMouseProfile(games.id, "  Work ");
  EXPECT_EQ(namesOf(state->mouseProfiles), (std::vector<std::string>{"Work", "Work 2", "Home"}));
  EXPECT_EQ(*state->activeMouseProfileID, work.id);
  EXPECT_EQ(namesOf(storedProfiles()), namesOf(state->mouseProfiles));

  defaults.clearWriteLog();
  // An unknown id and a blank name both change nothing and write nothing.
  state->renameMouseProfile(Uuid::random(), "Lost");
  state->renameMouseProfile(home.id, "\t\n");
  EXPECT_EQ(namesOf(state->mouseProfiles), (std::vector<std::string>{"Work", "Work 2", "Home"}));
  EXPECT_EQ(writesTo("mouseProfiles"), 0U);
}

// After deleting, the profile that moves into the deleted position becomes active, or the new last
// one when the last is deleted. In indexes of the original list: deleting 0 activates 1, deleting
// 1 activates 2, and deleting 2 activates 1.
TEST_F(ProfileTest, DeletingActivatesTheProfileAtTheSamePosition) {
  struct Case {
    const char* name;
    std::size_t deleted;
    std::size_t expectedActive;  // index in the original list
  };
  const Case cases[] = {{"first", 0, 1}, {"middle", 1, 2}, {"last", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store and fake interceptor for each case; the fixture's scheduler and other services
    // are shared.
    sim::MemoryUserDefaults store;
    FakeInterceptor fake{store};
    std::vector<MouseProfile> profiles = {profileNamed("A"), profileNamed("B"), profileNamed("C")};
    ASSERT_TRUE(SettingsStore::storeMouseProfiles(store, profiles));
    store.setString("activeMouseProfileID", profiles[c.deleted].id.toString());
    auto model = AppState::make(AppStateServices{store, *scheduler.mainQueue(), scheduler, fake,
                                                 analytics, accessibility, loginItem, application});
    model->deleteActiveMouseProfile();
    EXPECT_EQ(model->mouseProfiles->size(), 2U);
    EXPECT_EQ(*model->activeMouseProfileID, profiles[c.expectedActive].id);
    EXPECT_EQ(store.stringValue("activeMouseProfileID"), profiles[c.expectedActive].id.toString());
  }
}

// The fixture's default state holds a single profile. Deleting it is refused, and unlike other
// profile changes it leaves detection running.
TEST_F(ProfileTest, TheLastProfileCannotBeDeleted) {
  makeState();
  state->isDetecting = true;
  EXPECT_FALSE(state->canDeleteMouseProfile());
  state->deleteActiveMouseProfile();
  EXPECT_EQ(state->mouseProfiles->size(), 1U);
  EXPECT_TRUE(*state->isDetecting);
}

// Selecting the active profile does nothing. Selecting another one stops detection first, restarts
// the interceptor once, applies the profile's settings (including its login item choice), and
// writes only the active id.
TEST_F(ProfileTest, SelectingStopsRecordingAndAppliesWithOneInterceptorUpdate) {
  MouseProfile work = profileNamed("Work");
  MouseProfile games = profileNamed("Games");
  games.settings.smoothScrollEnabled = true;
  games.settings.smoothScrollSpeed = SmoothScrollSpeed::high;
  games.settings.smoothScrollCustomSpeed = 42;
  games.settings.cmdScrollZoomEnabled = true;
  games.settings.launchAtLogin = true;
  storeProfiles({work, games}, work.id);
  accessibility.setTrusted(true);
  makeState();
  state->isDetecting = true;

  state->selectMouseProfile(work.id);  // already active: nothing happens
  EXPECT_TRUE(*state->isDetecting);

  defaults.clearWriteLog();
  state->selectMouseProfile(games.id);
  EXPECT_FALSE(*state->isDetecting);
  ASSERT_GE(interceptor.calls.size(), 1U);
  EXPECT_EQ(interceptor.calls.front(), "stopDetection");
  EXPECT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(*state->smoothScrollSpeed, SmoothScrollSpeed::high);
  EXPECT_EQ(*state->smoothScrollCustomSpeed, 42);
  // 70 comes from the high preset, not from the custom value 42 that is also stored.
  EXPECT_EQ(state->effectiveSmoothScrollSpeed(), 70);
  EXPECT_EQ(writesTo("mouseProfiles"), 0U);
  EXPECT_EQ(defaults.stringValue("activeMouseProfileID"), games.id.toString());
  EXPECT_EQ(loginItem.registerCount(), 1);  // the applied profile's login choice

  state->selectMouseProfile(Uuid::random());  // unknown: nothing happens
  EXPECT_EQ(*state->activeMouseProfileID, games.id);
}

// A setting changed on the model is written into the active profile's stored entry only; the order
// and the names of the list are kept.
TEST_F(ProfileTest, ChangesAreWrittenIntoTheActiveProfileOnly) {
  MouseProfile work = profileNamed("Work");
  MouseProfile games = profileNamed("Games");
  storeProfiles({work, games}, games.id);
  makeState();
  state->targetedButtons = std::vector<TargetButton>{{25, 3, 150}};
  const auto stored = storedProfiles();
  ASSERT_EQ(stored.size(), 2U);
  EXPECT_TRUE(stored[0].settings.targetedButtons.empty());
  EXPECT_EQ(stored[1].settings.targetedButtons, (std::vector<TargetButton>{{25, 3, 150}}));
  EXPECT_EQ(stored[1].name, "Games");
  EXPECT_EQ(state->activeMouseProfileName(), "Games");
}

}  // namespace
}  // namespace clikora::testing
