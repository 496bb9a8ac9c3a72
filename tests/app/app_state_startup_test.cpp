/*
 * Checks how AppState starts up from stored settings through the shared AppStateTest fixture. Each
 * test first seeds the fake defaults store and the accessibility and login-item fakes, then calls
 * makeState. It then inspects the model, the recorded writes and what the virtual scheduler runs
 * later. The scheduler stands in for both time and the main queue, so delayed work such as the
 * interceptor restart and the theme update only happens when a test advances or drains it. The
 * cases cover an empty store, a stored activation with and without permission, fallbacks for
 * global settings, undecodable statistics, activity arriving after teardown, and the login item.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace clikora::testing {
namespace {

using StartupTest = AppStateTest;

// With nothing stored, exactly one profile exists and is active, and each global flag takes its
// fallback value rather than anything read from the store.
TEST_F(StartupTest, EmptyDefaultsGiveOneDefaultProfileAndTouchNothingElse) {
  makeState();

  ASSERT_EQ(state->mouseProfiles->size(), 1U);
  const MouseProfile& profile = state->mouseProfiles->front();
  EXPECT_EQ(profile.name, "Default");
  EXPECT_EQ(profile.iconName, "brand_logitech");
  EXPECT_EQ(*state->activeMouseProfileID, profile.id);
  EXPECT_TRUE(*state->mouseWheelOnly);
  EXPECT_TRUE(*state->analyticsTrackingEnabled);
  EXPECT_EQ(*state->appTheme, AppTheme::system);
  EXPECT_FALSE(*state->isActivated);
  EXPECT_TRUE(state->mouseActivityStats->logs.empty());
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 0);

  // Only the profile list and the active identifier are written back.
  std::vector<std::string> keys;
  // Collecting keys in write order means the comparison below also proves that the profile list is
  // written before the active identifier, and that no other key is written.
  for (const auto& write : defaults.writes()) keys.push_back(write.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mouseProfiles", "activeMouseProfileID"}));
  // The stored list must decode to exactly the model's list, and the active identifier is stored
  // in the profile id's string form.
  EXPECT_EQ(storedProfiles(), *state->mouseProfiles);
  EXPECT_EQ(defaults.stringValue("activeMouseProfileID"), profile.id.toString());

  // No delayed interceptor update; the theme is applied on the next turn.
  EXPECT_TRUE(application.appearanceLog().empty());
  // Two seconds covers the half-second restart delay seen in the next test, so the empty call log
  // shows that no restart is scheduled when isActivated is not stored.
  scheduler.advance(2s);
  EXPECT_TRUE(interceptor.calls.empty());
  ASSERT_EQ(application.appearanceLog().size(), 1U);
  // With the system theme, the single appearance entry is nullopt, meaning no explicit appearance
  // is forced.
  EXPECT_EQ(application.appearanceLog().front(), std::nullopt);
  EXPECT_TRUE(analytics.events.empty());
}

// The restart happens exactly 500 ms after construction: after 499 ms there is no call, and the
// next millisecond brings the single start.
TEST_F(StartupTest, StoredActivationRestartsTheInterceptorHalfASecondLater) {
  defaults.setBool("isActivated", true);
  MouseProfile profile = profileNamed("Work");
  profile.settings.smoothScrollEnabled = true;
  storeProfiles({profile}, profile.id);
  accessibility.setTrusted(true);
  makeState();

  EXPECT_TRUE(*state->isActivated);
  scheduler.advance(499ms);
  EXPECT_TRUE(interceptor.calls.empty());
  scheduler.advance(1ms);
  EXPECT_EQ(interceptor.calls, std::vector<std::string>{"start"});
  // The start carries the active profile's settings, here the smooth-scroll flag set before
  // storing.
  EXPECT_TRUE(interceptor.starts.front().smoothScrollEnabled);
  // A restart from stored activation is counted once as enabling the fix.
  EXPECT_EQ(analytics.count("fix_enabled"), 1);
  // Five more seconds bring no second start, so the delayed restart fires once rather than
  // repeating.
  scheduler.advance(5s);
  EXPECT_EQ(interceptor.starts.size(), 1U);
}

// Without accessibility trust, the delayed restart starts nothing and turns isActivated off in
// both the model and the store, so the next launch does not retry.
TEST_F(StartupTest, StoredActivationWithoutPermissionEndsStopped) {
  defaults.setBool("isActivated", true);
  MouseProfile profile = profileNamed("Work");
  profile.settings.smoothScrollEnabled = true;
  storeProfiles({profile}, profile.id);
  makeState();

  scheduler.advance(500ms);
  EXPECT_TRUE(interceptor.starts.empty());
  EXPECT_FALSE(*state->isActivated);
  EXPECT_FALSE(defaults.boolValue("isActivated"));
  EXPECT_EQ(analytics.count("fix_enabled"), 0);
}

// Each case builds its own store and model instead of the fixture's, so only the keys that case
// sets exist.
TEST_F(StartupTest, GlobalSettingsAreReadWithTheirFallbacks) {
  struct Case {
    const char* name;
    std::optional<platform::DefaultsValue> wheelOnly;
    std::optional<platform::DefaultsValue> analyticsValue;
    std::optional<platform::DefaultsValue> theme;
    bool expectedWheelOnly;
    bool expectedAnalytics;
    AppTheme expectedTheme;
  };
  // Wheel-only accepts a boolean or the numbers 0 and 1 and falls back to true for text. Analytics
  // also reads text such as "no" as false. Theme names match case-sensitively, so "Dark" falls
  // back to system.
  const Case cases[] = {
      {"stored values", false, false, std::string("dark"), false, false, AppTheme::dark},
      {"text wheel-only is not a boolean", std::string("false"), std::nullopt, std::string("light"),
       true, true, AppTheme::light},
      {"numbers 0 and 1 are booleans", std::int64_t{0}, std::int64_t{0}, std::nullopt, false, false,
       AppTheme::system},
      {"analytics text reads as a boolean", std::nullopt, std::string("no"), std::nullopt, true,
       false, AppTheme::system},
      {"unknown theme", std::nullopt, true, std::string("Dark"), true, true, AppTheme::system},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::MemoryUserDefaults store;
    if (c.wheelOnly) store.set(Config::mouseWheelOnlyKey, *c.wheelOnly);
    if (c.analyticsValue) store.set(Config::analyticsTrackingKey, *c.analyticsValue);
    if (c.theme) store.set(Config::appThemeKey, *c.theme);
    // The interceptor fake is given the per-case store; the analytics, accessibility, login-item
    // and application fakes are shared across cases.
    FakeInterceptor fake{store};
    auto model = AppState::make(AppStateServices{store, *scheduler.mainQueue(), scheduler, fake,
                                                 analytics, accessibility, loginItem, application});
    EXPECT_EQ(*model->mouseWheelOnly, c.expectedWheelOnly);
    EXPECT_EQ(*model->analyticsTrackingEnabled, c.expectedAnalytics);
    EXPECT_EQ(*model->appTheme, c.expectedTheme);
  }
}

// Stored bytes that do not decode leave the statistics at zero instead of failing start-up, and
// the first activity event then overwrites them with a decodable record.
TEST_F(StartupTest, UndecodableStatisticsStartEmptyAndAreReplacedByTheFirstEvent) {
  defaults.setData("mouseActivityStats", platform::Bytes{'{', 'x'});
  makeState();
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 0);

  ASSERT_TRUE(interceptor.activityHandler);
  interceptor.activityHandler(
      MouseActivityEvent::protectedClick(MouseActivityButton::left, std::nullopt, 200));
  // Recorded on a later turn of the main queue, not inside the callback.
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 0);
  // Draining the main queue applies the queued event and writes the updated statistics.
  scheduler.runUntilIdle();
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 1);
  const auto data = defaults.dataValue("mouseActivityStats");
  ASSERT_TRUE(data);
  // Decoding the stored bytes and comparing them with the model checks the stored format, not
  // merely that some write happened.
  const auto stored =
      SettingsStore::decodeMouseActivityStats(std::string(data->begin(), data->end()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *state->mouseActivityStats);
}

// The copied handler outlives the model, so an event sent after reset must be dropped, and
// draining the queue afterwards must not crash.
TEST_F(StartupTest, ActivityArrivingAfterTheModelIsGoneIsDropped) {
  makeState();
  auto handler = interceptor.activityHandler;
  state.reset();
  handler(MouseActivityEvent::preventedDoubleClick(MouseActivityButton::right, 40, 200));
  EXPECT_NO_FATAL_FAILURE(scheduler.runUntilIdle());
}

// An enabled login item at start-up shows as launchAtLogin on the profile created then, and the
// model neither registers nor unregisters anything.
TEST_F(StartupTest, LoginItemStateSeedsOnlyTheFirstProfile) {
  loginItem.setStatus(platform::LoginItemStatus::enabled);
  makeState();
  EXPECT_TRUE(*state->launchAtLogin);
  // Nothing is reconciled at start-up.
  EXPECT_EQ(loginItem.registerCount() + loginItem.unregisterCount(), 0);
}

}  // namespace
}  // namespace clikora::testing
