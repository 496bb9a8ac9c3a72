/*
 * Checks how AppState drives the interceptor and stores its settings: starting and stopping on
 * activation, analytics events, presets copied into custom fields, global keys versus the profile
 * list, activity statistics, the login item and failed starts. Each test assigns model properties
 * and then reads FakeInterceptor, RecordingAnalytics and the write log of the memory defaults.
 * Assignments take effect at once; the scheduler is run only where queued work matters.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace clikora::testing {
namespace {

using ControlTest = AppStateTest;

// With permission granted, turning one feature on gives a single start, made after true is stored,
// and one enabling event.
TEST_F(ControlTest, ActivationStartsOnceAfterStoringTheFlag) {
  accessibility.setTrusted(true);
  makeState();
  state->smoothScrollEnabled = true;

  // The nested pass through the hook of `isActivated` does the one start.
  EXPECT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(interceptor.storedActivatedAtStart, std::vector<bool>{true});
  EXPECT_TRUE(*state->isActivated);
  EXPECT_EQ(analytics.count("fix_enabled"), 1);
}

// The condition still holds, so false is stored and then true again, with no stop and no new
// start.
TEST_F(ControlTest, AssigningFalseWhileTheConditionHoldsSetsItBack) {
  makeRunningState();
  state->isActivated = false;

  std::vector<bool> stored;
  for (const auto& write : defaults.writes("isActivated"))
    stored.push_back(std::get<bool>(*write.value));
  EXPECT_EQ(stored, (std::vector<bool>{false, true}));
  EXPECT_TRUE(*state->isActivated);
  EXPECT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(interceptor.stops, 0);
}

// Losing the last feature stops twice but writes false to the stored flag only once.
TEST_F(ControlTest, LosingTheConditionStopsTwiceAndStoresFalseOnce) {
  makeRunningState();
  state->cmdScrollZoomEnabled = false;

  EXPECT_EQ(interceptor.stops, 2);
  EXPECT_TRUE(interceptor.starts.empty());
  EXPECT_FALSE(*state->isActivated);
  ASSERT_EQ(defaults.writes("isActivated").size(), 1U);
  EXPECT_FALSE(defaults.boolValue("isActivated"));
}

// The start carries speed 50, not 90: the custom field alone does not change the speed sent, and a
// restart sends no enabling event.
TEST_F(ControlTest, FixEnabledIsSentOncePerRun) {
  makeRunningState();
  state->smoothScrollCustomSpeed = 90;  // a restart with a changed configuration
  EXPECT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(interceptor.starts.back().smoothScrollSpeed, 50);
  EXPECT_EQ(analytics.count("fix_enabled"), 0);

  // A stop followed by a new start counts as a new run and sends the event once, with its
  // properties in a fixed key order.
  state->cmdScrollZoomEnabled = false;    // stopped
  state->safariNavigationEnabled = true;  // running again
  ASSERT_EQ(analytics.count("fix_enabled"), 1);
  const json::Value& properties = analytics.events.back().properties;
  EXPECT_EQ(properties["fix_double_clicks_enabled"], false);
  EXPECT_EQ(properties["safari_navigation_enabled"], true);
  EXPECT_EQ(properties["targeted_button_count"], 0);
  std::vector<std::string> keys;
  for (const auto& item : properties.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"fix_double_clicks_enabled", "cmd_scroll_zoom_enabled",
                                      "smooth_scroll_enabled", "shift_horizontal_scroll_enabled",
                                      "safari_navigation_enabled", "targeted_button_count"}));
}

// Without permission, enabling a feature leaves the model inactive until a check finds permission
// granted.
TEST_F(ControlTest, AccessibilityGrantedIsReportedOnlyWhenItIsJustGiven) {
  makeState();
  state->smoothScrollEnabled = true;
  EXPECT_FALSE(*state->isActivated);

  accessibility.setTrusted(true);
  state->checkAccessibility();
  EXPECT_EQ(analytics.log, (std::vector<std::string>{"accessibility_granted", "fix_enabled"}));
  EXPECT_TRUE(*state->isActivated);

  // Every check restarts the interceptor, giving two starts, but the granted event is sent only
  // when permission changes from missing to given.
  state->checkAccessibility();  // unchanged: no event, but the interceptor is updated again
  EXPECT_EQ(analytics.count("accessibility_granted"), 1);
  EXPECT_EQ(interceptor.starts.size(), 2U);

  accessibility.setTrusted(false);
  // Passing true prompts for permission; losing it deactivates without another granted event.
  state->checkAccessibility(true);
  EXPECT_EQ(accessibility.promptCount(), 1);
  EXPECT_FALSE(*state->isActivated);
  EXPECT_EQ(analytics.count("accessibility_granted"), 1);
}

// Table cases: click debounce counts only with a recorded button, Safari navigation counts alone,
// and wheel-only alone does not.
TEST_F(ControlTest, InputFeatureRuleNeedsARecordedButtonForClickDebounce) {
  struct Case {
    const char* name;
    bool fixDoubleClicks;
    bool withButton;
    bool safari;
    bool wheelOnly;
    bool expected;
  };
  const Case cases[] = {
      {"debounce on, no button", true, false, false, true, false},
      {"debounce on, one button", true, true, false, true, true},
      {"debounce off, one button", false, true, false, true, false},
      {"safari alone", false, false, true, false, true},
      {"wheel-only alone", false, false, false, true, false},
  };
  makeState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One targeted button or none; the same state is reused from case to case, so each case sets
    // every input it checks.
    state->targetedButtons =
        c.withButton ? std::vector<TargetButton>{{1, 0, 200}} : std::vector<TargetButton>{};
    state->fixDoubleClicksEnabled = c.fixDoubleClicks;
    state->safariNavigationEnabled = c.safari;
    state->mouseWheelOnly = c.wheelOnly;
    EXPECT_EQ(state->hasEnabledInputFeature(), c.expected);
  }
}

TEST_F(ControlTest, ChoosingAPresetCopiesItsValueIntoTheCustomField) {
  makeRunningState();
  state->smoothScrollCustomSpeed = 42;
  interceptor.clear();
  defaults.clearWriteLog();

  // The high preset copies 70 into the custom field, which costs two profile writes and two
  // starts.
  state->smoothScrollSpeed = SmoothScrollSpeed::high;
  EXPECT_EQ(*state->smoothScrollCustomSpeed, 70);
  EXPECT_EQ(state->effectiveSmoothScrollSpeed(), 70);
  EXPECT_EQ(writesTo("mouseProfiles"), 2U);
  EXPECT_EQ(interceptor.starts.size(), 2U);
  EXPECT_EQ(storedProfiles().front().settings.smoothScrollCustomSpeed, 70);
  EXPECT_EQ(storedProfiles().front().settings.smoothScrollSpeed, SmoothScrollSpeed::high);

  interceptor.clear();
  defaults.clearWriteLog();
  // Switching back to custom keeps the copied 70 with a single write and a single start.
  state->smoothScrollSpeed = SmoothScrollSpeed::custom;
  EXPECT_EQ(*state->smoothScrollCustomSpeed, 70);
  EXPECT_EQ(writesTo("mouseProfiles"), 1U);
  EXPECT_EQ(interceptor.starts.size(), 1U);

  state->cmdScrollZoomCustomSpeed = 0.05;
  state->cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
  EXPECT_EQ(state->cmdScrollZoomSensitivity(), 0.05);
  // The zoom preset copies its value too: low puts 0.01 into the custom field and into the next
  // start.
  state->cmdScrollZoomSpeed = CmdScrollZoomSpeed::low;
  EXPECT_EQ(*state->cmdScrollZoomCustomSpeed, 0.01);
  EXPECT_EQ(interceptor.starts.back().cmdScrollZoomSensitivity, 0.01);
}

TEST_F(ControlTest, ShortcutSetterReplacesTheSetWithOneStore) {
  makeRunningState();
  // Setting one modifier replaces the whole set with a single profile write and restarts with the
  // control flag.
  state->setHorizontalScrollShortcutModifier(ScrollZoomShortcutModifier::control);
  EXPECT_EQ(*state->horizontalScrollShortcutModifiers,
            ScrollZoomShortcutModifierSet{ScrollZoomShortcutModifier::control});
  EXPECT_EQ(writesTo("mouseProfiles"), 1U);
  EXPECT_EQ(interceptor.starts.back().horizontalScrollShortcutFlags, platform::event_flag::control);

  // An empty set reports command; with option and shift, option is reported.
  state->cmdScrollZoomShortcutModifiers = ScrollZoomShortcutModifierSet{};
  EXPECT_EQ(state->cmdScrollZoomShortcutModifier(), ScrollZoomShortcutModifier::command);
  state->cmdScrollZoomShortcutModifiers = ScrollZoomShortcutModifierSet{
      ScrollZoomShortcutModifier::option, ScrollZoomShortcutModifier::shift};
  EXPECT_EQ(state->cmdScrollZoomShortcutModifier(), ScrollZoomShortcutModifier::option);
}

TEST_F(ControlTest, GlobalSettingsStoreTheirKeyWithoutTheProfileList) {
  makeRunningState();
  // A global setting is written under its own key with no profile write, and the interceptor
  // restarts with it.
  state->mouseWheelOnly = false;
  EXPECT_FALSE(defaults.boolValue(Config::mouseWheelOnlyKey));
  EXPECT_EQ(writesTo("mouseProfiles"), 0U);
  EXPECT_FALSE(interceptor.starts.back().mouseWheelOnly);

  // The menu bar icon is stored with the profile but does not restart the interceptor.
  state->showMenuBarIcon = false;  // stored with the profile, interceptor untouched
  EXPECT_EQ(writesTo("mouseProfiles"), 1U);
  EXPECT_EQ(interceptor.starts.size(), 1U);

  state->analyticsTrackingEnabled = false;
  EXPECT_FALSE(defaults.boolValue(Config::analyticsTrackingKey));
  EXPECT_EQ(analytics.enabledLog, std::vector<bool>{false});

  state->appTheme = AppTheme::dark;
  state->appTheme = AppTheme::light;
  EXPECT_EQ(defaults.stringValue(Config::appThemeKey), "light");
  // Both theme assignments queue work; each task reads the theme when it runs, so the last two
  // appearances are both light.
  scheduler.runUntilIdle();
  // Each queued task reads the theme when it runs.
  const auto& appearances = application.appearanceLog();
  ASSERT_GE(appearances.size(), 2U);
  EXPECT_EQ(appearances[appearances.size() - 1], platform::Appearance::light);
  EXPECT_EQ(appearances[appearances.size() - 2], platform::Appearance::light);
}

TEST_F(ControlTest, RecordingAndResettingActivityStoreEachChange) {
  makeState();
  // Each recorded event writes the statistics once; both kinds count as side clicks.
  state->recordMouseActivity(
      MouseActivityEvent::protectedClick(MouseActivityButton::side, 120, 200));
  state->recordMouseActivity(
      MouseActivityEvent::preventedDoubleClick(MouseActivityButton::side, 30, 200));
  EXPECT_EQ(writesTo("mouseActivityStats"), 2U);
  EXPECT_EQ(state->mouseActivityStats->sideClicks, 2);
  ASSERT_EQ(state->mouseActivityStats->logs.size(), 2U);
  // The newest entry comes first in the log.
  EXPECT_EQ(state->mouseActivityStats->logs.front().kind, MouseActivityKind::preventedDoubleClick);

  // Resetting writes a third time and leaves empty statistics.
  state->resetMouseActivity();
  EXPECT_EQ(writesTo("mouseActivityStats"), 3U);
  EXPECT_EQ(*state->mouseActivityStats, MouseActivityStats{});
}

TEST_F(ControlTest, LoginItemFollowsTheSettingAndReportsFailures) {
  LogCapture log;
  makeState();
  loginItem.setRequiresApproval(true);
  state->launchAtLogin = true;
  EXPECT_EQ(loginItem.registerCount(), 1);
  // While approval is still pending, each true assignment registers again, and nothing is logged.
  state->launchAtLogin = true;  // still waiting for approval: asked again
  EXPECT_EQ(loginItem.registerCount(), 2);
  EXPECT_TRUE(log.lines().empty());

  loginItem.setStatus(platform::LoginItemStatus::enabled);
  loginItem.setUnregisterError("permission denied");
  // A failing unregister is logged and reported as an exception with its context, yet the setting
  // and the stored profile still read false.
  state->launchAtLogin = false;
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"Failed to update login item status: permission denied"});
  ASSERT_EQ(analytics.exceptions.size(), 1U);
  EXPECT_EQ(analytics.exceptions[0].properties["context"], "launch_at_login");
  EXPECT_EQ(analytics.exceptions[0].properties["launch_at_login_enabled"], false);
  EXPECT_FALSE(*state->launchAtLogin);
  EXPECT_FALSE(storedProfiles().front().settings.launchAtLogin);
}

// When the taps cannot be made, the model must not claim the interceptor runs.
TEST_F(ControlTest, FailedTapCreationLeavesTheModelDeactivated) {
  // A start that fails is followed by a stop, and the stored flag and the enabling event stay as
  // before.
  accessibility.setTrusted(true);
  interceptor.startSucceeds = false;
  makeState();

  state->smoothScrollEnabled = true;
  EXPECT_EQ(interceptor.starts.size(), 1U);
  EXPECT_EQ(interceptor.stops, 1);
  EXPECT_FALSE(*state->isActivated);
  EXPECT_FALSE(defaults.boolValue("isActivated"));
  EXPECT_EQ(analytics.count("fix_enabled"), 0);

  // The status menu's switch asks for activation: one more attempt, same answer.
  state->isActivated = true;
  // Each request for activation tries exactly one more start.
  EXPECT_EQ(interceptor.starts.size(), 2U);
  EXPECT_FALSE(*state->isActivated);

  interceptor.startSucceeds = true;
  // Once starts succeed, any change that restarts the interceptor activates the model, stores true
  // and sends the event once.
  state->smoothScrollCustomSpeed = 60;
  EXPECT_TRUE(*state->isActivated);
  EXPECT_TRUE(defaults.boolValue("isActivated"));
  EXPECT_EQ(analytics.count("fix_enabled"), 1);
}

}  // namespace
}  // namespace clikora::testing
