#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/app_fixture.hpp"
#include "app/app_state.hpp"
#include "ui/window/page_frame.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {

// A settings page on the real central model over simulated services and virtual
// time, shown offscreen in its page frame.
class PageTest : public ::testing::Test {
 protected:
  AppState& makeState() {
    appState =
        AppState::make(AppStateServices{*defaults, *scheduler.mainQueue(), scheduler, interceptor,
                                        analytics, accessibility, loginItem, application});
    run();
    return *appState;
  }

  // Shows the page at a window's size and lets it lay out.
  void show(ui::PageFrame& frame, QSize size = QSize(700, 760)) {
    frame.resize(size);
    frame.show();
    run();
  }

  // Runs the main queue, then Qt's pending events.
  void run() {
    for (int round = 0; round < 2; ++round) {
      scheduler.runUntilIdle();
      processEvents();
    }
  }

  sim::VirtualScheduler scheduler;
  std::shared_ptr<sim::MemoryUserDefaults> defaults = std::make_shared<sim::MemoryUserDefaults>();
  FakeInterceptor interceptor{*defaults};
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility{true};
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  std::shared_ptr<AppState> appState;
};

}  // namespace clikora::testing
