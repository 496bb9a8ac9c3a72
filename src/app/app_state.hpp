#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics.hpp"
#include "app/input_interceptor.hpp"
#include "base/clock.hpp"
#include "base/observable.hpp"
#include "base/task_queue.hpp"
#include "base/uuid.hpp"
#include "platform/accessibility.hpp"
#include "platform/application.hpp"
#include "platform/events.hpp"
#include "platform/login_item.hpp"
#include "platform/user_defaults.hpp"
#include "settings/app_theme.hpp"
#include "settings/mouse_activity.hpp"
#include "settings/mouse_profile.hpp"
#include "settings/scroll_presets.hpp"
#include "settings/target_button.hpp"

namespace clikora {

// A rectangle in global display coordinates, the space detected presses are
// reported in (on Linux, Qt's global logical coordinates).
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // Whether the point lies inside: min <= coordinate < max on both axes, a
  // negative width or height counting by its size.
  [[nodiscard]] bool contains(platform::Point point) const;
  bool operator==(const ScreenRect&) const = default;
};

// The services the central model works with; each must outlive it.
struct AppStateServices {
  platform::UserDefaults& defaults;
  MainQueue& mainQueue;
  const Clock& clock;
  InputInterceptor& interceptor;
  Analytics& analytics;
  platform::Accessibility& accessibility;
  platform::LoginItem& loginItem;
  platform::Application& application;
};

// The one observable model of the application. Every page of the window and the
// status menu read the user's settings here and change them here; each property's
// change hook does the follow-up work (store it, keep the active profile, hand the
// interceptor its whole configuration). It keeps the profiles, the permission, the
// activity statistics, the login item and the theme. Main thread only.
class AppState final : public ObservableObject, public std::enable_shared_from_this<AppState> {
 public:
  static constexpr std::string_view isActivatedKey = "isActivated";
  static constexpr std::string_view mouseActivityStatsKey = "mouseActivityStats";

  // Reads the permission, the profiles, the settings and the statistics; installs
  // the activity handler; schedules the interceptor's restart 0.5 s later when it
  // was running; applies the theme.
  static std::shared_ptr<AppState> make(AppStateServices services);
  ~AppState() override;

  // Published properties, in declaration order.
  Published<std::vector<MouseProfile>> mouseProfiles{this, {}};
  Published<Uuid> activeMouseProfileID{this, Uuid::random()};
  Published<std::vector<TargetButton>> targetedButtons{this, {}};
  Published<bool> isActivated{this, false};
  Published<bool> fixDoubleClicksEnabled{this, false};
  Published<bool> cmdScrollZoomEnabled{this, false};
  Published<bool> smoothScrollEnabled{this, false};
  Published<bool> shiftHorizontalScrollEnabled{this, false};
  Published<bool> safariNavigationEnabled{this, false};
  Published<SmoothScrollSpeed> shiftHorizontalScrollSpeed{this, SmoothScrollSpeed::medium};
  Published<double> shiftHorizontalScrollCustomSpeed{this, Config::smoothScrollSpeed};
  Published<SmoothScrollSpeed> smoothScrollSpeed{this, SmoothScrollSpeed::medium};
  Published<SmoothScrollSmoothness> smoothScrollSmoothness{this, SmoothScrollSmoothness::medium};
  Published<double> smoothScrollCustomSpeed{this, Config::smoothScrollSpeed};
  Published<double> smoothScrollCustomSmoothness{this, Config::smoothScrollSensitivity};
  Published<CmdScrollZoomSpeed> cmdScrollZoomSpeed{this, CmdScrollZoomSpeed::medium};
  Published<double> cmdScrollZoomCustomSpeed{this, Config::cmdScrollZoomSensitivity};
  Published<ScrollZoomShortcutModifierSet> cmdScrollZoomShortcutModifiers{
      this, {ScrollZoomShortcutModifier::command}};
  Published<ScrollZoomShortcutModifierSet> horizontalScrollShortcutModifiers{
      this, {ScrollZoomShortcutModifier::shift}};
  Published<bool> mouseWheelOnly{this, Config::defaultMouseWheelOnly};
  Published<bool> isDetecting{this, false};
  Published<std::optional<ScreenRect>> stopRecordingButtonFrame{this, std::nullopt};
  Published<bool> accessibilityGranted{this, false};
  Published<MouseActivityStats> mouseActivityStats{this, {}};
  Published<bool> showMenuBarIcon{this, Config::defaultShowMenuBarIcon};
  Published<bool> launchAtLogin{this, false};
  Published<bool> analyticsTrackingEnabled{this, Config::defaultAnalyticsTrackingEnabled};
  Published<AppTheme> appTheme{this, Config::defaultAppTheme};

  // Derived settings, computed at every read.
  [[nodiscard]] std::vector<TargetButton> enabledTargetedButtons() const;
  [[nodiscard]] bool hasEnabledInputFeature() const;
  [[nodiscard]] double cmdScrollZoomSensitivity() const;
  [[nodiscard]] double effectiveShiftHorizontalScrollSpeed() const;
  [[nodiscard]] double effectiveSmoothScrollSpeed() const;
  [[nodiscard]] double effectiveSmoothScrollSmoothness() const;
  [[nodiscard]] ScrollZoomShortcutModifier cmdScrollZoomShortcutModifier() const;
  [[nodiscard]] ScrollZoomShortcutModifier horizontalScrollShortcutModifier() const;
  [[nodiscard]] platform::EventFlags cmdScrollZoomShortcutFlags() const;
  [[nodiscard]] platform::EventFlags horizontalScrollShortcutFlags() const;
  // The whole configuration the interceptor is started with.
  [[nodiscard]] MouseInterceptorConfiguration interceptorConfiguration() const;

  void setCmdScrollZoomShortcutModifier(ScrollZoomShortcutModifier modifier);
  void setHorizontalScrollShortcutModifier(ScrollZoomShortcutModifier modifier);

  // Profiles.
  // The active profile, or none when its id names no profile; valid until the
  // profiles change.
  [[nodiscard]] const MouseProfile* activeMouseProfile() const;
  [[nodiscard]] std::string activeMouseProfileName() const;
  [[nodiscard]] bool canDeleteMouseProfile() const { return mouseProfiles->size() > 1; }
  Uuid addMouseProfile();
  // Sanitizes the name (a blank one changes nothing) and makes it unique among
  // the other profiles; an id that names no profile changes nothing.
  void renameMouseProfile(const Uuid& id, std::string_view proposedName);
  void renameActiveMouseProfile(std::string_view proposedName);
  void updateActiveMouseProfileIcon(std::string iconName);
  void deleteActiveMouseProfile();
  void selectMouseProfile(const Uuid& id);
  // Starts button recording. Each press the detection reports is appended to the
  // buttons as a new entry with the default debounce time, unless an equal entry is
  // listed or the press lies inside the rectangle `stopArea` answers with when the
  // press is handled (the Stop button on screen; none when it is not shown).
  // Where the input system reports no pointer position (a press at (0,0)),
  // `pointerLocation` says where the pointer is when the press is handled.
  void startButtonDetection(std::function<std::optional<ScreenRect>()> stopArea,
                            std::function<std::optional<platform::Point>()> pointerLocation = {});
  // Ends button recording when it runs and forgets the Stop button's rectangle.
  void stopButtonDetectionIfNeeded();

  // Starts the interceptor with the whole configuration when the permission is
  // granted and an input feature is on, else stops it; keeps `isActivated` equal
  // to whether it runs.
  void updateMouseInterceptor();
  void checkAccessibility(bool prompt = false);
  void recordMouseActivity(const MouseActivityEvent& event);
  void resetMouseActivity();
  // Queues the setting of the application's appearance from the current theme.
  void applyAppTheme();

  [[nodiscard]] bool isApplyingMouseProfile() const { return isApplyingMouseProfile_; }

 private:
  explicit AppState(AppStateServices services);
  void installChangeHooks();
  void loadFirstValues();
  void start();

  // Profile bookkeeping.
  void persistActiveMouseProfile(bool updateInput = true);
  void saveCurrentSettingsToActiveMouseProfile();
  [[nodiscard]] MouseProfileSettings currentMouseProfileSettings() const;
  void applyMouseProfileSettings(const MouseProfileSettings& settings);
  void saveMouseProfiles();
  void saveActiveMouseProfileID();
  [[nodiscard]] std::optional<std::size_t> activeMouseProfileIndex() const;

  void updateLaunchAtLoginSetting();
  void handleDetectedPress(const std::function<std::optional<ScreenRect>()>& stopArea,
                           const std::function<std::optional<platform::Point>()>& pointerLocation,
                           std::uint32_t type, std::int64_t buttonNumber, platform::Point location);

  AppStateServices services_;
  bool isApplyingMouseProfile_ = false;
  bool hasTrackedFixEnabled_ = false;
  // Set while the model records that the interceptor could not start, so that
  // storing `isActivated` false does not try again at once.
  bool isRecordingStartFailure_ = false;
};

}  // namespace clikora
