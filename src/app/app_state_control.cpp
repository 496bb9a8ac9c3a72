// The model's operations on the world outside it: the interceptor, the
// permission, the activity statistics, the login item and the theme.
#include <string>
#include <utility>

#include "app/app_state.hpp"
#include "base/log.hpp"

namespace clikora {

void AppState::updateMouseInterceptor() {
  if (isRecordingStartFailure_) return;
  const bool shouldRun = accessibilityGranted && hasEnabledInputFeature();
  if (!shouldRun) {
    services_.interceptor.stop();
    hasTrackedFixEnabled_ = false;
    // Re-enters through the hook of `isActivated`, which finds nothing more to do.
    if (isActivated) isActivated = false;
    return;
  }
  if (!isActivated) {
    // The nested call from the hook of `isActivated` does the one start.
    isActivated = true;
    return;
  }
  if (!services_.interceptor.start(interceptorConfiguration())) {
    // The taps could not be made: the interceptor does not run, so the model must
    // not say it does. It tries again at the next change of the settings.
    services_.interceptor.stop();
    hasTrackedFixEnabled_ = false;
    isRecordingStartFailure_ = true;
    isActivated = false;
    isRecordingStartFailure_ = false;
    return;
  }
  if (hasTrackedFixEnabled_) return;
  hasTrackedFixEnabled_ = true;
  const auto buttonCount = static_cast<std::int64_t>(enabledTargetedButtons().size());
  json::Value properties = json::Value::object();
  properties["fix_double_clicks_enabled"] = *fixDoubleClicksEnabled;
  properties["cmd_scroll_zoom_enabled"] = *cmdScrollZoomEnabled;
  properties["smooth_scroll_enabled"] = *smoothScrollEnabled;
  properties["shift_horizontal_scroll_enabled"] = *shiftHorizontalScrollEnabled;
  properties["safari_navigation_enabled"] = *safariNavigationEnabled;
  properties["targeted_button_count"] = buttonCount;
  services_.analytics.capture("fix_enabled", std::move(properties));
}

void AppState::checkAccessibility(bool prompt) {
  accessibilityGranted = services_.accessibility.isProcessTrusted(prompt);
}

void AppState::recordMouseActivity(const MouseActivityEvent& event) {
  MouseActivityStats stats = mouseActivityStats;
  stats.record(event, services_.clock);
  mouseActivityStats = std::move(stats);
}

void AppState::resetMouseActivity() {
  mouseActivityStats = MouseActivityStats{};
}

void AppState::updateLaunchAtLoginSetting() {
  const bool enabled = services_.loginItem.status() == platform::LoginItemStatus::enabled;
  std::optional<std::string> error;
  if (launchAtLogin) {
    if (enabled) return;
    error = services_.loginItem.registerItem();
  } else {
    if (!enabled) return;
    error = services_.loginItem.unregisterItem();
  }
  if (!error) return;
  logLine("Failed to update login item status: " + *error);
  json::Value properties = json::Value::object();
  properties["context"] = "launch_at_login";
  properties["launch_at_login_enabled"] = *launchAtLogin;
  services_.analytics.captureException("LoginItemError", *error, std::move(properties));
}

void AppState::applyAppTheme() {
  std::weak_ptr<AppState> weakSelf = weak_from_this();
  services_.mainQueue.async([weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    std::optional<platform::Appearance> appearance;
    if (const auto named = nsAppearance(self->appTheme)) {
      appearance = *named == NamedAppearance::darkAqua ? platform::Appearance::dark
                                                       : platform::Appearance::light;
    }
    self->services_.application.setAppearance(appearance);
  });
}

}  // namespace clikora
