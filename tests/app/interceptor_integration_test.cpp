// The central model driving the real interceptor over the simulated event stream.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/sim/sim_events.hpp"

namespace clikora::testing {
namespace {

// Keeps only the type of each captured exception, in order, so tests can compare the list
// directly.
struct CountingReporter final : ExceptionReporter {
  void captureException(std::string_view type, std::string_view /*value*/,
                        const Properties& /*properties*/) override {
    types.emplace_back(type);
  }
  std::vector<std::string> types;
};

// Connects a real MouseInterceptor to the simulated event system through MouseInterceptorControl.
// The model is built in the constructor body, after every member, including the interceptor it
// drives, is constructed, and with permission already granted.
class InterceptorIntegrationTest : public ::testing::Test {
 protected:
  InterceptorIntegrationTest() {
    accessibility.setTrusted(true);
    state = AppState::make(AppStateServices{defaults, *scheduler.mainQueue(), scheduler, control,
                                            analytics, accessibility, loginItem, application});
  }

  sim::VirtualScheduler scheduler;
  sim::SimEventSystem events{&scheduler};
  sim::SimFrontmostApplication frontmost;
  SmoothScrollEngineStandIn smoothScroll;
  CountingReporter reporter;
  // The queue factory hands the interceptor serial queues made by the same virtual scheduler that
  // stands in for the main queue.
  MouseInterceptor interceptor{MouseInterceptorServices{
      events, frontmost, scheduler, *scheduler.mainQueue(),
      [this](std::string label) { return scheduler.makeSerialQueue(std::move(label)); },
      smoothScroll, reporter}};
  MouseInterceptorControl control{interceptor};
  sim::MemoryUserDefaults defaults;
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility;
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  std::shared_ptr<AppState> state;
};

// When taps cannot be created, turning smooth scrolling on leaves the model inactive, reports one
// EventTapError and counts no fix_enabled event.
TEST_F(InterceptorIntegrationTest, TapsThatCannotBeMadeLeaveTheFeaturesOffUntilTheyCan) {
  events.setTapCreationFails(true);
  state->smoothScrollEnabled = true;
  EXPECT_FALSE(*state->isActivated);
  EXPECT_FALSE(interceptor.isRunning());
  EXPECT_EQ(reporter.types, std::vector<std::string>{"EventTapError"});
  EXPECT_EQ(analytics.count("fix_enabled"), 0);

  events.setTapCreationFails(false);
  // Any later settings change, here the custom speed, retries the start; this time it creates
  // exactly one tap and activates.
  state->smoothScrollCustomSpeed = 60;
  EXPECT_TRUE(*state->isActivated);
  EXPECT_TRUE(interceptor.isRunning());
  EXPECT_EQ(events.taps().size(), 1U);
  EXPECT_EQ(analytics.count("fix_enabled"), 1);
}

TEST_F(InterceptorIntegrationTest, ProtectedClicksReachTheStatistics) {
  state->targetedButtons = std::vector<TargetButton>{{1, 0, 200}};
  state->fixDoubleClicksEnabled = true;
  ASSERT_TRUE(interceptor.isRunning());

  platform::Event press(platform::event_type::leftMouseDown);
  press.setIntegerField(platform::event_field::mouseButtonNumber, 0);
  // The press passes through feed, but the statistics change only after the main queue runs, as a
  // protected click and as a left click.
  EXPECT_TRUE(events.feed(press));
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 0);  // recorded on a later turn
  scheduler.runUntilIdle();
  EXPECT_EQ(state->mouseActivityStats->protectedClicks, 1);
  EXPECT_EQ(state->mouseActivityStats->leftClicks, 1);

  // Turning the fix off here stops the interceptor, removes its tap and clears isActivated.
  state->fixDoubleClicksEnabled = false;
  EXPECT_FALSE(interceptor.isRunning());
  EXPECT_TRUE(events.taps().empty());
  EXPECT_FALSE(*state->isActivated);
}

}  // namespace
}  // namespace clikora::testing
