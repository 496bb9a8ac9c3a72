#pragma once

#include <gtest/gtest.h>

#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app_fixture.hpp"
#include "ui/features/feature_cards.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/widgets/settings_card.hpp"

namespace clikora::testing {

// The central model on simulated services and virtual time, permission granted,
// with the feature cards over it; the interceptor is the recording fake. Links and
// the help alert are counted, not shown.
struct FeaturesScene {
  FeaturesScene() {
    accessibility.setTrusted(true);
    state =
        AppState::make(AppStateServices{defaults, *scheduler.mainQueue(), scheduler, interceptor,
                                        analytics, accessibility, loginItem, application});
  }

  [[nodiscard]] ui::FeatureCardContext context() {
    return {state, scheduler.mainQueue(),
            [this](const QUrl& url) {
              openedUrls.push_back(url);
              return browserOpens;
            },
            [this] { ++helpRequests; }};
  }

  // Builds the five cards from the model as it is now and shows them in a window.
  void showCards() {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    for (ui::FeatureCard* card : ui::makeFeatureCards(context()))
      column->addWidget(new ui::SettingsCard(card));
    column->addStretch(1);
    window->resize(640, 900);
    window->show();
    settle();
  }

  // Lets the model's refreshes and Qt's posted events run until both are done.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      scheduler.runUntilIdle();
      processEvents();
    }
  }

  template <typename T = QWidget>
  T* named(const QString& name) const {
    return findNamed<T>(*window, name);
  }
  // The widget with the name, or null without failing.
  template <typename T = QWidget>
  T* present(const QString& name) const {
    return window->findChild<T*>(name);
  }

  [[nodiscard]] std::size_t writesTo(std::string_view key) const {
    return defaults.writes(key).size();
  }

  sim::VirtualScheduler scheduler;
  sim::MemoryUserDefaults defaults;
  FakeInterceptor interceptor{defaults};
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility;
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  std::shared_ptr<AppState> state;
  std::vector<QUrl> openedUrls;
  bool browserOpens = true;
  int helpRequests = 0;
  std::unique_ptr<QWidget> window;
};

class FeatureCardsTest : public ::testing::Test, public FeaturesScene {};

}  // namespace clikora::testing
