/*
 * Test doubles and a fixture shared by the model tests. FakeInterceptor and RecordingAnalytics
 * keep every call in order, so tests can check counts and sequence. AppStateTest wires them with
 * simulated services into an AppState on virtual time. makeState must be called before state is
 * used, and makeRunningState also clears every recording, so a test sees only what it causes
 * itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics.hpp"
#include "app/app_state.hpp"
#include "app/input_interceptor.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_accessibility.hpp"
#include "platform/sim/sim_application.hpp"
#include "platform/sim/sim_login_item.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "settings/settings_store.hpp"
#include "support/log_capture.hpp"

namespace clikora::testing {

using namespace std::chrono_literals;

// What the model did with the interceptor, in order, with the value stored under
// "isActivated" at the moment of each start.
struct FakeInterceptor final : InputInterceptor {
  explicit FakeInterceptor(platform::UserDefaults& store) : defaults(store) {}

  // Reading the stored flag at each start lets a test prove the value was written before the
  // interceptor started; the return value is startSucceeds.
  bool start(const MouseInterceptorConfiguration& configuration) override {
    starts.push_back(configuration);
    storedActivatedAtStart.push_back(defaults.boolValue("isActivated"));
    calls.emplace_back("start");
    return startSucceeds;
  }
  void stop() override {
    ++stops;
    calls.emplace_back("stop");
  }
  // The hook runs before the new completion is stored, so it still sees the previous one, or none.
  void startDetection(MouseInterceptor::DetectionCompletion completion) override {
    calls.emplace_back("startDetection");
    if (whenDetectionStarts) whenDetectionStarts();
    detectionCompletion = std::move(completion);
  }
  // Stopping drops the completion, so a later press cannot reach a recording that has ended.
  void stopDetection() override {
    ++detectionStops;
    calls.emplace_back("stopDetection");
    detectionCompletion = nullptr;
  }
  void setActivityHandler(MouseInterceptor::ActivityHandler handler) override {
    activityHandler = std::move(handler);
  }
  // Only the recordings are reset: startSucceeds, the hook, the completion and the activity
  // handler stay as they were.
  void clear() {
    starts.clear();
    storedActivatedAtStart.clear();
    calls.clear();
    stops = 0;
    detectionStops = 0;
  }

  platform::UserDefaults& defaults;
  bool startSucceeds = true;
  std::vector<MouseInterceptorConfiguration> starts;
  std::vector<bool> storedActivatedAtStart;
  std::vector<std::string> calls;
  int stops = 0;
  int detectionStops = 0;
  // Runs inside startDetection, before the completion is kept.
  std::function<void()> whenDetectionStarts;
  // The press handler of the running recording; absent when none runs.
  MouseInterceptor::DetectionCompletion detectionCompletion;
  MouseInterceptor::ActivityHandler activityHandler;
};

struct RecordingAnalytics final : Analytics {
  struct Event {
    std::string name;
    json::Value properties;
  };
  void setup() override { log.emplace_back("setup"); }
  // The log keeps names only, in order; events keep each name with its properties.
  void capture(std::string event, Properties properties) override {
    log.push_back(event);
    events.push_back({std::move(event), std::move(properties)});
  }
  void screen(std::string name) override {
    log.push_back("$screen " + name);
    screens.push_back(std::move(name));
  }
  // An exception is kept as "type: value" with its properties.
  void captureException(std::string type, std::string value, Properties properties) override {
    log.push_back("$exception " + type);
    exceptions.push_back({type + ": " + value, std::move(properties)});
  }
  void setAnalyticsEnabled(bool enabled) override { enabledLog.push_back(enabled); }
  void flush() override { log.emplace_back("flush"); }

  // Counts only captured events, so setup, screens, exceptions and flush never add to it.
  [[nodiscard]] int count(std::string_view name) const {
    int found = 0;
    for (const auto& event : events) found += event.name == name ? 1 : 0;
    return found;
  }

  std::vector<std::string> log;
  std::vector<Event> events;
  std::vector<std::string> screens;
  std::vector<Event> exceptions;
  std::vector<bool> enabledLog;
};

// The central model on simulated services and virtual time.
class AppStateTest : public ::testing::Test {
 protected:
  // Each call replaces state; the services are passed as the fixture's own members.
  std::shared_ptr<AppState> makeState() {
    state =
        AppState::make(AppStateServices{defaults, *scheduler.mainQueue(), scheduler, interceptor,
                                        analytics, accessibility, loginItem, application});
    return state;
  }

  // Made with the permission granted and one feature on, the interceptor running.
  void makeRunningState() {
    accessibility.setTrusted(true);
    makeState();
    state->cmdScrollZoomEnabled = true;
    // Queued work settles before the recordings are cleared, so nothing from setup leaks into the
    // test.
    scheduler.runUntilIdle();
    ASSERT_TRUE(*state->isActivated);
    interceptor.clear();
    analytics.events.clear();
    defaults.clearWriteLog();
  }

  // A missing key or data that cannot be decoded both give an empty list.
  std::vector<MouseProfile> storedProfiles() const {
    const auto data = defaults.dataValue("mouseProfiles");
    if (!data) return {};
    return SettingsStore::decodeMouseProfiles(std::string(data->begin(), data->end()))
        .value_or(std::vector<MouseProfile>{});
  }

  // The active profile is written only when one is given.
  void storeProfiles(const std::vector<MouseProfile>& profiles, std::optional<Uuid> active) {
    ASSERT_TRUE(SettingsStore::storeMouseProfiles(defaults, profiles));
    if (active) defaults.setString("activeMouseProfileID", active->toString());
  }

  static MouseProfile profileNamed(std::string name) {
    return MouseProfile{Uuid::random(), std::move(name), std::nullopt,
                        MouseProfileSettings::defaults()};
  }

  // Counts writes since the last clearWriteLog.
  std::size_t writesTo(std::string_view key) const { return defaults.writes(key).size(); }

  // Member order matters: defaults is constructed before the interceptor, which keeps a reference
  // to it.
  sim::VirtualScheduler scheduler;
  sim::MemoryUserDefaults defaults;
  FakeInterceptor interceptor{defaults};
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility;
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  std::shared_ptr<AppState> state;
};

}  // namespace clikora::testing
