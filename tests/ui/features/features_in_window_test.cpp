// The feature cards on the main window's Features page: one box each, wired to
// the root view's opener and help alert, and no recording once the page is left.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "settings/config.hpp"
#include "ui/features/feature_card.hpp"
#include "ui/root_view_harness.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/window/main_section.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::testing {
namespace {

// Each card's direct parent must be its own box, and no second box may sit inside the card.
TEST(FeaturesInWindowTest, ThePageShowsTheFiveCardsEachInOneBox) {
  RootViewHarness harness;
  auto& view = harness.show();
  ui::PageFrame* page = view.page(ui::MainSection::features);
  ASSERT_NE(page, nullptr);
  const struct {
    const char* box;
    const char* card;
  } cases[] = {{"features.fixDoubleClicksCard", "features.clickDebounce"},
               {"features.zoomCard", "features.zoom"},
               {"features.smoothScrollCard", "features.smoothScroll"},
               {"features.horizontalScrollCard", "features.horizontalScroll"},
               {"features.safariNavigationCard", "features.safariNavigation"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    auto* box = findNamed<ui::SettingsCard>(*page, c.box);
    auto* card = findNamed<ui::FeatureCard>(*page, c.card);
    ASSERT_TRUE(box != nullptr && card != nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->parentWidget(), box);
    EXPECT_TRUE(card->findChildren<ui::SettingsCard*>().isEmpty()) << "a box inside the box";
  }
}

TEST(FeaturesInWindowTest, TheLinkAndTheHelpReachTheRootView) {
  RootViewHarness harness;
  // The model is made before the window is shown, so the feature is already on when the cards are
  // built. Otherwise the link and help button would not exist.
  harness.make();
  harness.appState->fixDoubleClicksEnabled = true;
  auto& view = harness.show();
  click(findNamed<QAbstractButton>(harness.root(), "features.clickDebounce.link"));
  harness.run();
  ASSERT_EQ(harness.openedUrls.size(), 1U);
  // The link reaches the harness's collected URLs, not a browser.
  EXPECT_EQ(harness.openedUrls[0].toString().toStdString(), Config::reportDebounceIssueURL);

  click(findNamed<QAbstractButton>(harness.root(), "features.clickDebounce.help"));
  harness.run();
  // The help button opens the root view's alert. `done(0)` closes it before the harness goes.
  ASSERT_NE(view.fixHelpAlert(), nullptr);
  EXPECT_TRUE(view.fixHelpAlert()->isVisible());
  view.fixHelpAlert()->done(0);
}

// Recording starts from the Record button. Moving the window to another section must end it, and
// the interceptor's last call must be the stop.
TEST(FeaturesInWindowTest, LeavingThePageStopsARecording) {
  RootViewHarness harness;
  harness.make();
  harness.appState->fixDoubleClicksEnabled = true;
  auto& view = harness.show();
  click(findNamed<QAbstractButton>(harness.root(), "features.clickDebounce.record"));
  harness.run();
  ASSERT_TRUE(*harness.appState->isDetecting);

  view.setSelectedSection(ui::MainSection::general);
  harness.run();
  EXPECT_FALSE(*harness.appState->isDetecting);
  EXPECT_EQ(harness.interceptor.calls.back(), "stopDetection");
}

}  // namespace
}  // namespace clikora::testing
