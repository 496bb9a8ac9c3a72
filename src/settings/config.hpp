#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/app_theme.hpp"

namespace clikora {
namespace platform {
class Bundle;
class UserDefaults;
}  // namespace platform

// The program's named constants: identity, feature defaults, slider limits and
// steps, zoom and smooth-scroll tuning, shared user-defaults keys, the support
// link, and the service settings read from the bundle's info or the environment.
// It has no instances. The service settings are computed anew at every call.
struct Config {
  Config() = delete;

  // Identity and shared names.
  static constexpr std::string_view appName = "Clikora";
  static constexpr std::string_view bundleIdentifier = "com.orvane.Presswick";
  static constexpr std::string_view defaultMouseProfileName = "Default";

  // Click debounce.
  static constexpr std::int64_t defaultDebounceTimeMs = 200;
  static constexpr std::int64_t minDebounceTimeMs = 10;
  static constexpr std::int64_t maxDebounceTimeMs = 1000;
  static constexpr std::int64_t debounceStepMs = 10;

  // Defaults of the settings.
  static constexpr bool defaultFixDoubleClicksEnabled = false;
  static constexpr bool defaultCmdScrollZoomEnabled = false;
  static constexpr bool defaultSmoothScrollEnabled = false;
  static constexpr bool defaultShiftHorizontalScrollEnabled = false;
  static constexpr bool defaultSafariNavigationEnabled = false;
  static constexpr bool defaultShowMenuBarIcon = true;
  static constexpr bool defaultMouseWheelOnly = true;
  static constexpr bool defaultAnalyticsTrackingEnabled = true;
  static constexpr AppTheme defaultAppTheme = AppTheme::system;

  // Smooth scrolling.
  static constexpr double smoothScrollLowSpeed = 15.0;
  static constexpr double smoothScrollSpeed = 50.0;
  static constexpr double smoothScrollHighSpeed = 70.0;
  static constexpr double smoothScrollLowSensitivity = 0.14;
  static constexpr double smoothScrollSensitivity = 0.17;
  static constexpr double smoothScrollHighSensitivity = 0.05;
  static constexpr double smoothScrollMinSpeed = 1.0;
  static constexpr double smoothScrollMaxSpeed = 150.0;
  static constexpr double smoothScrollMinSensitivity = 0.02;
  static constexpr double smoothScrollMaxSensitivity = 0.3;
  static constexpr double smoothScrollBaseSpeedScale = 13.0;
  static constexpr double smoothScrollStep = 33.6;
  static constexpr double smoothScrollDeadZone = 1.0;
  static constexpr double smoothScrollMinDurationTransition = 0.02;
  static constexpr double smoothScrollMaxDurationTransition = 0.3;

  // Zoom while the shortcut is held.
  static constexpr double cmdScrollZoomLowSensitivity = 0.01;
  static constexpr double cmdScrollZoomSensitivity = 0.017;
  static constexpr double cmdScrollZoomHighSensitivity = 0.026;
  static constexpr double cmdScrollZoomMinSensitivity = 0.005;
  static constexpr double cmdScrollZoomMaxSensitivity = 0.1;
  static constexpr double cmdScrollZoomMaxStep = 0.22;
  static constexpr double cmdScrollZoomMaxPending = 0.65;
  static constexpr double cmdScrollZoomSmoothingFactor = 0.24;
  static constexpr double cmdScrollZoomMinFrameStep = 0.0004;
  static constexpr double cmdScrollZoomMaxFrameStep = 0.032;
  static constexpr double cmdScrollZoomFrameInterval = 1.0 / 120.0;  // seconds
  static constexpr double cmdScrollZoomEndDelay = 0.14;              // seconds

  // User-defaults keys shared by several parts of the program. The bundle
  // identifier keys are checked at compile time to be that identifier plus a suffix.
  static constexpr std::string_view mouseProfilesKey = "mouseProfiles";
  static constexpr std::string_view activeMouseProfileIDKey = "activeMouseProfileID";
  static constexpr std::string_view mouseWheelOnlyKey = "com.orvane.Presswick.mouseWheelOnly";
  static constexpr std::string_view analyticsTrackingKey =
      "com.orvane.Presswick.analyticsTrackingEnabled";
  static constexpr std::string_view appThemeKey = "com.orvane.Presswick.appTheme";
  static constexpr std::string_view selectedMouseDeviceIDKey =
      "com.orvane.Presswick.selectedMouseDeviceID";
  static constexpr std::string_view restoreWindowAfterUpdateKey =
      "com.orvane.Presswick.restoreWindowAfterUpdate";

  // The maker's website and the click-debounce issue-report page on it.
  static constexpr std::string_view websiteURL = "https://orvane.com";
  static constexpr std::string_view reportDebounceIssueURL =
      "https://orvane.com/report-issue?type=issue&feature=mouse-debounce";

  // Defaults of the analytics service settings. The project token has none:
  // analytics stay off until a token is supplied through the bundle or the environment.
  static constexpr std::string_view defaultPostHogHost = "https://us.i.posthog.com";
  static constexpr std::string_view defaultPostHogProjectID = "000000";

  // Service settings: the bundle's info value first, then the environment
  // variable, each trimmed; blank values are ignored.
  static bool isDevelopmentMode(const platform::Bundle& bundle);
  static std::string postHogProjectToken(const platform::Bundle& bundle);
  static std::string postHogHost(const platform::Bundle& bundle);
  static std::string postHogProjectID(const platform::Bundle& bundle);
  static bool isAnalyticsTrackingEnabled(const platform::UserDefaults& defaults);
  static bool isPostHogConfigured(const platform::Bundle& bundle);
  static bool isPostHogEnabled(const platform::Bundle& bundle,
                               const platform::UserDefaults& defaults);
  static std::string appVersion(const platform::Bundle& bundle);
};

namespace detail {
constexpr bool isBundleKey(std::string_view key, std::string_view suffix) {
  return key.size() == Config::bundleIdentifier.size() + suffix.size() &&
         key.substr(0, Config::bundleIdentifier.size()) == Config::bundleIdentifier &&
         key.substr(Config::bundleIdentifier.size()) == suffix;
}
}  // namespace detail

static_assert(detail::isBundleKey(Config::mouseWheelOnlyKey, ".mouseWheelOnly"));
static_assert(detail::isBundleKey(Config::analyticsTrackingKey, ".analyticsTrackingEnabled"));
static_assert(detail::isBundleKey(Config::appThemeKey, ".appTheme"));
static_assert(detail::isBundleKey(Config::selectedMouseDeviceIDKey, ".selectedMouseDeviceID"));
static_assert(detail::isBundleKey(Config::restoreWindowAfterUpdateKey,
                                  ".restoreWindowAfterUpdate"));
static_assert(Config::reportDebounceIssueURL.starts_with(Config::websiteURL));

}  // namespace clikora
