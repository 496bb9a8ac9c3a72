/*
 * Tests the static Config lookups against a SimBundle whose info and environment maps are filled
 * per case. The service settings are token, host and project ID. Each is read from info first,
 * then from the environment under an upper-case name. Values are trimmed of whitespace, including
 * Unicode spaces, and a blank result falls through to the next source and finally to a default: an
 * empty token, the default host or the default project. Development mode, analytics enablement,
 * the version string, the key constants and the AppTheme conversions are checked through parameter
 * tables or inline case arrays.
 */
#include "settings/config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_bundle.hpp"

namespace clikora {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// Entries uses the transparent std::less<>, so the maps can be searched with string views as well
// as strings.
sim::SimBundle makeBundle(Entries info, Entries environment) {
  sim::SimBundle bundle;
  bundle.info = std::move(info);
  bundle.environment = std::move(environment);
  return bundle;
}

// The name field becomes the generated test name through the lambda at the end of each
// instantiation, so it must be a valid identifier and unique in its suite.
struct ServiceCase {
  const char* name;
  Entries info;
  Entries environment;
  std::string token;
  std::string host;
  std::string projectID;
};

class ServiceSettingTest : public testing::TestWithParam<ServiceCase> {};

// One bundle feeds all three getters, so a case fails if any one of them picks the wrong source.
TEST_P(ServiceSettingTest, InfoFirstThenEnvironmentTrimmedBlankIgnored) {
  const ServiceCase& c = GetParam();
  const sim::SimBundle bundle = makeBundle(c.info, c.environment);
  EXPECT_EQ(Config::postHogProjectToken(bundle), c.token);
  EXPECT_EQ(Config::postHogHost(bundle), c.host);
  EXPECT_EQ(Config::postHogProjectID(bundle), c.projectID);
}

// These copies let the expected-value fields of ServiceCase name the defaults directly; a case
// that gives no value anywhere must end up equal to them.
const std::string kHost(Config::defaultPostHogHost);
const std::string kProject(Config::defaultPostHogProjectID);

INSTANTIATE_TEST_SUITE_P(
    Lookups, ServiceSettingTest,
    testing::Values(ServiceCase{"NothingGivesDefaultsAndNoToken", {}, {}, "", kHost, kProject},
                    ServiceCase{"InfoWinsOverEnvironment",
                                {{"PostHogProjectToken", "phc_info"},
                                 {"PostHogHost", "https://info.example"},
                                 {"PostHogProjectID", "111111"}},
                                {{"POSTHOG_PROJECT_TOKEN", "phc_env"},
                                 {"POSTHOG_HOST", "https://env.example"},
                                 {"POSTHOG_PROJECT_ID", "222222"}},
                                "phc_info",
                                "https://info.example",
                                "111111"},
                    ServiceCase{"BlankInfoFallsToTrimmedEnvironment",
                                {{"PostHogProjectToken", "  \n"}, {"PostHogHost", ""}},
                                {{"POSTHOG_PROJECT_TOKEN", "  phc_env  "},
                                 {"POSTHOG_HOST", "\thttps://env.example\n"}},
                                "phc_env",
                                "https://env.example",
                                kProject},
                    ServiceCase{"BlankEverywhereGivesDefault",
                                {{"PostHogProjectToken", " \n"}, {"PostHogProjectID", "\u3000"}},
                                {{"POSTHOG_PROJECT_ID", " \u00a0"}},
                                "",
                                kHost,
                                kProject},
                    ServiceCase{"InfoValueTrimmedOfUnicodeSpace",
                                {{"PostHogProjectID", "\u2003 333333\u2028"}},
                                {},
                                "",
                                kHost,
                                "333333"}),
    [](const testing::TestParamInfo<ServiceCase>& test) { return test.param.name; });

// Each optional field separates an absent key from one that is set; an empty string counts as set,
// and this matters for DEV_MODE.
struct DevModeCase {
  const char* name;
  std::optional<std::string> info;
  std::optional<std::string> devMode;
  std::optional<std::string> developmentMode;
  bool expected;
};

class DevelopmentModeTest : public testing::TestWithParam<DevModeCase> {};

TEST_P(DevelopmentModeTest, InfoCanOnlySwitchOnAndDevModeHidesTheLongName) {
  const DevModeCase& c = GetParam();
  sim::SimBundle bundle = makeBundle({}, {});
  if (c.info) bundle.info["DevelopmentMode"] = *c.info;
  if (c.devMode) bundle.environment["DEV_MODE"] = *c.devMode;
  if (c.developmentMode) bundle.environment["DEVELOPMENT_MODE"] = *c.developmentMode;
  EXPECT_EQ(Config::isDevelopmentMode(bundle), c.expected);
}

// The rules these cases pin down: info DevelopmentMode can only switch development mode on, and
// only for trimmed, case-insensitive "true" or "yes" ("on" is refused). DEV_MODE, when present at
// all, even empty or "0", decides alone. DEVELOPMENT_MODE is read only when DEV_MODE is absent.
// Accepted environment values include "1", "  Yes " and "TrUe".
INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopmentModeTest,
    testing::Values(
        DevModeCase{"NothingSet", std::nullopt, std::nullopt, std::nullopt, false},
        DevModeCase{"InfoTrue", "true", std::nullopt, std::nullopt, true},
        DevModeCase{"InfoYesUpperCaseTrimmed", " YES\n", std::nullopt, std::nullopt, true},
        DevModeCase{"InfoFalseDoesNotOverrideEnvironment", "false", "true", std::nullopt, true},
        DevModeCase{"InfoOtherText", "on", std::nullopt, std::nullopt, false},
        DevModeCase{"DevModeZeroHidesDevelopmentModeOne", std::nullopt, "0", "1", false},
        DevModeCase{"EmptyDevModeStillHidesDevelopmentMode", std::nullopt, "", "1", false},
        DevModeCase{"DevModeYesWithSpaces", std::nullopt, "  Yes ", std::nullopt, true},
        DevModeCase{"DevelopmentModeUsedWhenDevModeAbsent", std::nullopt, std::nullopt, "1", true},
        DevModeCase{"DevelopmentModeTrueMixedCase", std::nullopt, std::nullopt, "TrUe", true}),
    [](const testing::TestParamInfo<DevModeCase>& test) { return test.param.name; });

// A blank token means not configured. A trimmed token in the environment makes it configured, and
// also enabled, because the empty defaults leave the user choice on. DEV_MODE "1" then turns
// configured off again.
TEST(ConfigAnalytics, ConfiguredNeedsATokenAndNoDevelopmentMode) {
  sim::MemoryUserDefaults defaults;
  sim::SimBundle bundle = makeBundle({{"PostHogProjectToken", " \n"}}, {});
  EXPECT_FALSE(Config::isPostHogConfigured(bundle));
  EXPECT_FALSE(Config::isPostHogEnabled(bundle, defaults));

  bundle.environment["POSTHOG_PROJECT_TOKEN"] = "  phc_123 ";
  EXPECT_TRUE(Config::isPostHogConfigured(bundle));
  EXPECT_TRUE(Config::isPostHogEnabled(bundle, defaults));

  bundle.environment["DEV_MODE"] = "1";
  EXPECT_FALSE(Config::isPostHogConfigured(bundle));
}

// The user choice is read from the defaults on every call, so flipping the stored bool flips
// isPostHogEnabled with no other step.
TEST(ConfigAnalytics, UserChoiceDefaultsToOnAndIsReadEachTime) {
  sim::MemoryUserDefaults defaults;
  const sim::SimBundle bundle = makeBundle({{"PostHogProjectToken", "phc"}}, {});
  EXPECT_TRUE(Config::isAnalyticsTrackingEnabled(defaults));
  defaults.setBool(Config::analyticsTrackingKey, false);
  EXPECT_FALSE(Config::isAnalyticsTrackingEnabled(defaults));
  EXPECT_FALSE(Config::isPostHogEnabled(bundle, defaults));
  defaults.setBool(Config::analyticsTrackingKey, true);
  EXPECT_TRUE(Config::isPostHogEnabled(bundle, defaults));
}

TEST(ConfigVersion, ShortVersionAndBuild) {
  struct Case {
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;
    std::string expected;
  };
  // Short version and build are trimmed. Equal values print once ("1.2"). A blank short version
  // leaves the build alone ("77"). A missing build leaves the short version alone ("3.0"). Both
  // present give "short (build)", so " 1.2 " with "8" gives "1.2 (8)". Both blank or missing give
  // "unknown".
  const Case cases[] = {
      {"1.2", "1.2", "1.2"},     {"", "77", "77"},          {std::nullopt, std::nullopt, "unknown"},
      {" 1.2 ", "8", "1.2 (8)"}, {"2.1", "45", "2.1 (45)"}, {"3.0", std::nullopt, "3.0"},
      {" \n", "\t", "unknown"},
  };
  for (const Case& c : cases) {
    sim::SimBundle bundle = makeBundle({}, {});
    if (c.shortVersion) bundle.info["CFBundleShortVersionString"] = *c.shortVersion;
    if (c.build) bundle.info["CFBundleVersion"] = *c.build;
    EXPECT_EQ(Config::appVersion(bundle), c.expected)
        << c.shortVersion.value_or("<none>") << " / " << c.build.value_or("<none>");
  }
}

// The test fixes the exact text of every key, so any change to a key's spelling shows up here.
TEST(ConfigKeys, BundleKeysAndConstants) {
  EXPECT_EQ(Config::mouseWheelOnlyKey, "com.orvane.Presswick.mouseWheelOnly");
  EXPECT_EQ(Config::analyticsTrackingKey, "com.orvane.Presswick.analyticsTrackingEnabled");
  EXPECT_EQ(Config::appThemeKey, "com.orvane.Presswick.appTheme");
  EXPECT_EQ(Config::selectedMouseDeviceIDKey, "com.orvane.Presswick.selectedMouseDeviceID");
  EXPECT_EQ(Config::restoreWindowAfterUpdateKey, "com.orvane.Presswick.restoreWindowAfterUpdate");
  EXPECT_TRUE(
      Config::reportDebounceIssueURL.ends_with("/report-issue?type=issue&feature=mouse-debounce"));
}

// The themes must stay in the order system, light, dark. Parsing accepts only the exact lower-case
// raw value. System maps to no color scheme and no appearance. Every theme must round-trip through
// toString.
TEST(AppThemeTest, RawValuesTitlesAndAppearances) {
  ASSERT_EQ(kAllAppThemes.size(), 3u);
  EXPECT_EQ(kAllAppThemes[0], AppTheme::system);
  EXPECT_EQ(kAllAppThemes[1], AppTheme::light);
  EXPECT_EQ(kAllAppThemes[2], AppTheme::dark);
  EXPECT_EQ(appThemeFromString("dark"), AppTheme::dark);
  EXPECT_EQ(appThemeFromString("Dark"), std::nullopt);
  EXPECT_EQ(appThemeFromString(""), std::nullopt);
  EXPECT_EQ(title(AppTheme::system), "System");
  EXPECT_EQ(colorScheme(AppTheme::system), std::nullopt);
  EXPECT_EQ(nsAppearance(AppTheme::system), std::nullopt);
  EXPECT_EQ(colorScheme(AppTheme::dark), ColorScheme::dark);
  EXPECT_EQ(nsAppearance(AppTheme::light), NamedAppearance::aqua);
  EXPECT_EQ(nsAppearance(AppTheme::dark), NamedAppearance::darkAqua);
  for (AppTheme theme : kAllAppThemes) EXPECT_EQ(appThemeFromString(toString(theme)), theme);
}

}  // namespace
}  // namespace clikora
