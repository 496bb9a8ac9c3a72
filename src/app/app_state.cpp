// Construction and start-up of the central model, its change hooks and the
// settings derived from the published ones.
#include "app/app_state.hpp"

#include <chrono>
#include <variant>

#include "app/profile_library.hpp"
#include "settings/settings_store.hpp"

namespace clikora {

namespace {

// Delay before an interceptor that was running at the last launch is started again; it is 500 ms.
constexpr auto kInterceptorRestartDelay = std::chrono::milliseconds(500);

// The stored value when it converts to a truth value: a boolean, or a number that
// is exactly 0 or 1.
std::optional<bool> storedBoolean(const platform::UserDefaults& defaults, std::string_view key) {
  const auto value = defaults.object(key);
  if (!value) return std::nullopt;
  if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
  // Example: a stored 1 gives true and a stored 2 gives nothing, so the caller falls back to its
  // default.
  if (const auto* integer = std::get_if<std::int64_t>(&*value)) {
    if (*integer == 0 || *integer == 1) return *integer == 1;
  }
  if (const auto* real = std::get_if<double>(&*value)) {
    if (*real == 0.0 || *real == 1.0) return *real == 1.0;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<AppState> AppState::make(AppStateServices services) {
  // Built with new because the constructor is private; start() runs only after a shared_ptr owns
  // the object, because it calls weak_from_this and shared_from_this, which need an owner.
  std::shared_ptr<AppState> state(new AppState(services));
  state->start();
  return state;
}

AppState::AppState(AppStateServices services) : services_(services) {
  // Hooks are attached before the first values load, and the loading writes go through setSilently
  // rather than assignment, the form the hooks and other methods use to set off follow-up work.
  installChangeHooks();
  loadFirstValues();
}

AppState::~AppState() = default;

void AppState::loadFirstValues() {
  platform::UserDefaults& defaults = services_.defaults;
  // Detection state always starts off, and the permission is read without prompting the user.
  isDetecting.setSilently(false);
  stopRecordingButtonFrame.setSilently(std::nullopt);
  accessibilityGranted.setSilently(services_.accessibility.isProcessTrusted());

  // The system's current login-item state and the current time are handed to the profile loading.
  const bool loginItemEnabled = services_.loginItem.status() == platform::LoginItemStatus::enabled;
  LoadedMouseProfiles loaded =
      ProfileLibrary::load(defaults, loginItemEnabled, services_.clock.now());
  // Defaults stay in force when activeID names no loaded profile; if several profiles share that
  // id, the last one's normalized settings win.
  MouseProfileSettings settings = MouseProfileSettings::defaults();
  for (const MouseProfile& profile : loaded.profiles) {
    if (profile.id == loaded.activeID) settings = profile.settings.normalized();
  }
  mouseProfiles.setSilently(std::move(loaded.profiles));
  activeMouseProfileID.setSilently(loaded.activeID);

  targetedButtons.setSilently(settings.targetedButtons);
  fixDoubleClicksEnabled.setSilently(settings.fixDoubleClicksEnabled);
  cmdScrollZoomEnabled.setSilently(settings.cmdScrollZoomEnabled);
  cmdScrollZoomSpeed.setSilently(settings.cmdScrollZoomSpeed);
  cmdScrollZoomCustomSpeed.setSilently(settings.cmdScrollZoomCustomSpeed);
  cmdScrollZoomShortcutModifiers.setSilently(settings.cmdScrollZoomShortcutModifiers);
  smoothScrollEnabled.setSilently(settings.smoothScrollEnabled);
  smoothScrollSpeed.setSilently(settings.smoothScrollSpeed);
  smoothScrollSmoothness.setSilently(settings.smoothScrollSmoothness);
  smoothScrollCustomSpeed.setSilently(settings.smoothScrollCustomSpeed);
  smoothScrollCustomSmoothness.setSilently(settings.smoothScrollCustomSmoothness);
  shiftHorizontalScrollEnabled.setSilently(settings.shiftHorizontalScrollEnabled);
  shiftHorizontalScrollSpeed.setSilently(settings.shiftHorizontalScrollSpeed);
  shiftHorizontalScrollCustomSpeed.setSilently(settings.shiftHorizontalScrollCustomSpeed);
  horizontalScrollShortcutModifiers.setSilently(settings.horizontalScrollShortcutModifiers);
  // A profile that stores no choice for this setting takes the configured default.
  safariNavigationEnabled.setSilently(
      settings.safariNavigationEnabled.value_or(Config::defaultSafariNavigationEnabled));
  showMenuBarIcon.setSilently(settings.showMenuBarIcon);
  launchAtLogin.setSilently(settings.launchAtLogin);

  // A global switch read from its own key rather than from the profile; storedBoolean also accepts
  // a stored 0 or 1 number, and anything else gives the default.
  mouseWheelOnly.setSilently(
      storedBoolean(defaults, Config::mouseWheelOnlyKey).value_or(Config::defaultMouseWheelOnly));
  // contains is checked first so that an absent key takes the configured default, not whatever
  // boolValue reads for a missing key.
  analyticsTrackingEnabled.setSilently(defaults.contains(Config::analyticsTrackingKey)
                                           ? defaults.boolValue(Config::analyticsTrackingKey)
                                           : Config::defaultAnalyticsTrackingEnabled);
  std::optional<AppTheme> theme;
  if (const auto text = defaults.stringValue(Config::appThemeKey)) {
    theme = appThemeFromString(*text);
  }
  // No stored string, or one that yields no theme, leaves the default theme.
  appTheme.setSilently(theme.value_or(Config::defaultAppTheme));
  // Read here and acted on in start(), which restarts the interceptor only when this is true.
  isActivated.setSilently(defaults.boolValue(isActivatedKey));
  mouseActivityStats.setSilently(
      SettingsStore::loadMouseActivityStats(defaults, services_.clock.now()));
}

void AppState::start() {
  std::weak_ptr<AppState> weakSelf = weak_from_this();
  MainQueue* mainQueue = &services_.mainQueue;
  // The handler holds only a weak pointer, so it does not keep the model alive; each event is
  // copied into the queued task and dropped if the model is gone by then.
  services_.interceptor.setActivityHandler([weakSelf, mainQueue](const MouseActivityEvent& event) {
    // Recorded on a later turn of the main queue, never inside the tap callback.
    mainQueue->async([weakSelf, event] {
      if (auto self = weakSelf.lock()) self->recordMouseActivity(event);
    });
  });
  if (isActivated) {
    // The strong capture keeps the model alive until the delayed call runs; updateMouseInterceptor
    // then checks the permission and features again, so the restart may end up stopping it.
    services_.mainQueue.asyncAfter(kInterceptorRestartDelay,
                                   [self = shared_from_this()] { self->updateMouseInterceptor(); });
  }
  // Only queues the appearance change; it takes effect on a later turn of the main queue.
  applyAppTheme();
}

void AppState::installChangeHooks() {
  // A: per-profile settings are written back into the active profile.
  auto persist = [this](const auto& /*old*/) { persistActiveMouseProfile(true); };
  targetedButtons.setChangeHook(persist);
  fixDoubleClicksEnabled.setChangeHook(persist);
  cmdScrollZoomEnabled.setChangeHook(persist);
  smoothScrollEnabled.setChangeHook(persist);
  shiftHorizontalScrollEnabled.setChangeHook(persist);
  safariNavigationEnabled.setChangeHook(persist);
  shiftHorizontalScrollCustomSpeed.setChangeHook(persist);
  smoothScrollCustomSpeed.setChangeHook(persist);
  smoothScrollCustomSmoothness.setChangeHook(persist);
  cmdScrollZoomCustomSpeed.setChangeHook(persist);
  cmdScrollZoomShortcutModifiers.setChangeHook(persist);
  horizontalScrollShortcutModifiers.setChangeHook(persist);

  // B: a preset other than custom first copies its value into the custom field.
  shiftHorizontalScrollSpeed.setChangeHook([this](SmoothScrollSpeed /*old*/) {
    // Example: picking a preset such as medium writes speed(medium) into the custom field, so a
    // later switch to custom starts from the value last in effect. The profile is then stored once
    // from this hook.
    if (*shiftHorizontalScrollSpeed != SmoothScrollSpeed::custom) {
      shiftHorizontalScrollCustomSpeed = speed(shiftHorizontalScrollSpeed);
    }
    persistActiveMouseProfile(true);
  });
  smoothScrollSpeed.setChangeHook([this](SmoothScrollSpeed /*old*/) {
    if (*smoothScrollSpeed != SmoothScrollSpeed::custom) {
      smoothScrollCustomSpeed = speed(smoothScrollSpeed);
    }
    persistActiveMouseProfile(true);
  });
  smoothScrollSmoothness.setChangeHook([this](SmoothScrollSmoothness /*old*/) {
    if (*smoothScrollSmoothness != SmoothScrollSmoothness::custom) {
      smoothScrollCustomSmoothness = sensitivity(smoothScrollSmoothness);
    }
    persistActiveMouseProfile(true);
  });
  cmdScrollZoomSpeed.setChangeHook([this](CmdScrollZoomSpeed /*old*/) {
    if (*cmdScrollZoomSpeed != CmdScrollZoomSpeed::custom) {
      cmdScrollZoomCustomSpeed = sensitivity(cmdScrollZoomSpeed);
    }
    persistActiveMouseProfile(true);
  });

  // C and D: stored with the profile without touching the interceptor.
  showMenuBarIcon.setChangeHook([this](bool /*old*/) { persistActiveMouseProfile(false); });
  launchAtLogin.setChangeHook([this](bool /*old*/) {
    // The profile is stored first; then the login item is registered or unregistered only when its
    // state differs from the setting.
    persistActiveMouseProfile(false);
    updateLaunchAtLoginSetting();
  });

  // E, F: global switches stored under their own keys.
  isActivated.setChangeHook([this](bool /*old*/) {
    // Stored before updateMouseInterceptor runs; that call is also how updateMouseInterceptor's
    // own write of true leads to the one real start.
    services_.defaults.setBool(isActivatedKey, isActivated);
    updateMouseInterceptor();
  });
  mouseWheelOnly.setChangeHook([this](bool /*old*/) {
    services_.defaults.setBool(Config::mouseWheelOnlyKey, mouseWheelOnly);
    updateMouseInterceptor();
  });

  // G: the permission; reported only when it has just been given.
  accessibilityGranted.setChangeHook([this](bool wasGranted) {
    // The hook receives the old value, so the event is sent only on a change from not granted to
    // granted, never on a revocation.
    if (accessibilityGranted && !wasGranted) {
      services_.analytics.capture("accessibility_granted", json::Value::object());
    }
    updateMouseInterceptor();
  });

  // H: statistics that cannot be encoded are not stored.
  mouseActivityStats.setChangeHook([this](const MouseActivityStats& /*old*/) {
    // Every change, including each recorded activity event, is written back to the defaults.
    SettingsStore::storeMouseActivityStats(services_.defaults, mouseActivityStats);
  });

  // I, J.
  analyticsTrackingEnabled.setChangeHook([this](bool /*old*/) {
    // The choice is stored and also passed to the analytics client, so it takes effect at once.
    services_.defaults.setBool(Config::analyticsTrackingKey, analyticsTrackingEnabled);
    services_.analytics.setAnalyticsEnabled(analyticsTrackingEnabled);
  });
  appTheme.setChangeHook([this](AppTheme /*old*/) {
    // Stored as its string form, which loadFirstValues reads back through appThemeFromString.
    services_.defaults.setString(Config::appThemeKey, std::string(toString(appTheme)));
    applyAppTheme();
  });
}

// Derived settings -------------------------------------------------------------

std::vector<TargetButton> AppState::enabledTargetedButtons() const {
  // Listed buttons count only while double-click fixing is on; otherwise the list is empty even
  // when buttons are configured.
  return fixDoubleClicksEnabled ? *targetedButtons : std::vector<TargetButton>{};
}

bool AppState::hasEnabledInputFeature() const {
  // Example: fixing on with no buttons and every other feature off gives false, so the interceptor
  // is stopped.
  return !enabledTargetedButtons().empty() || cmdScrollZoomEnabled || smoothScrollEnabled ||
         shiftHorizontalScrollEnabled || safariNavigationEnabled;
}

double AppState::cmdScrollZoomSensitivity() const {
  // The custom field is used only while custom is selected; any preset maps to its own fixed
  // sensitivity.
  return *cmdScrollZoomSpeed == CmdScrollZoomSpeed::custom ? *cmdScrollZoomCustomSpeed
                                                           : sensitivity(cmdScrollZoomSpeed);
}

double AppState::effectiveShiftHorizontalScrollSpeed() const {
  return *shiftHorizontalScrollSpeed == SmoothScrollSpeed::custom
             ? *shiftHorizontalScrollCustomSpeed
             : speed(shiftHorizontalScrollSpeed);
}

double AppState::effectiveSmoothScrollSpeed() const {
  return *smoothScrollSpeed == SmoothScrollSpeed::custom ? *smoothScrollCustomSpeed
                                                         : speed(smoothScrollSpeed);
}

double AppState::effectiveSmoothScrollSmoothness() const {
  return *smoothScrollSmoothness == SmoothScrollSmoothness::custom
             ? *smoothScrollCustomSmoothness
             : sensitivity(smoothScrollSmoothness);
}

ScrollZoomShortcutModifier AppState::cmdScrollZoomShortcutModifier() const {
  // pickModifier chooses from the stored set, with command as the fallback for this shortcut.
  return pickModifier(cmdScrollZoomShortcutModifiers, ScrollZoomShortcutModifier::command);
}

ScrollZoomShortcutModifier AppState::horizontalScrollShortcutModifier() const {
  return pickModifier(horizontalScrollShortcutModifiers, ScrollZoomShortcutModifier::shift);
}

platform::EventFlags AppState::cmdScrollZoomShortcutFlags() const {
  return flag(cmdScrollZoomShortcutModifier());
}

platform::EventFlags AppState::horizontalScrollShortcutFlags() const {
  return flag(horizontalScrollShortcutModifier());
}

MouseInterceptorConfiguration AppState::interceptorConfiguration() const {
  // Every field comes from a current property or derived value, so the interceptor always gets a
  // complete configuration, never a partial update.
  MouseInterceptorConfiguration configuration;
  configuration.buttons = enabledTargetedButtons();
  configuration.cmdScrollZoomEnabled = cmdScrollZoomEnabled;
  configuration.cmdScrollZoomSensitivity = cmdScrollZoomSensitivity();
  configuration.cmdScrollZoomShortcutFlags = cmdScrollZoomShortcutFlags();
  configuration.mouseWheelOnly = mouseWheelOnly;
  configuration.shiftHorizontalScrollEnabled = shiftHorizontalScrollEnabled;
  configuration.shiftHorizontalScrollSpeed = effectiveShiftHorizontalScrollSpeed();
  configuration.horizontalScrollShortcutFlags = horizontalScrollShortcutFlags();
  configuration.safariNavigationEnabled = safariNavigationEnabled;
  configuration.smoothScrollEnabled = smoothScrollEnabled;
  configuration.smoothScrollSpeed = effectiveSmoothScrollSpeed();
  configuration.smoothScrollSmoothness = effectiveSmoothScrollSmoothness();
  return configuration;
}

void AppState::setCmdScrollZoomShortcutModifier(ScrollZoomShortcutModifier modifier) {
  // The whole set is replaced by this one modifier; the assignment runs the property's hook, which
  // stores the profile and updates the interceptor.
  cmdScrollZoomShortcutModifiers = ScrollZoomShortcutModifierSet{modifier};
}

void AppState::setHorizontalScrollShortcutModifier(ScrollZoomShortcutModifier modifier) {
  horizontalScrollShortcutModifiers = ScrollZoomShortcutModifierSet{modifier};
}

}  // namespace clikora
