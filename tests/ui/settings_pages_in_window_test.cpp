// The General, About and Activity pages in the main window: where the shell puts
// them, and screenshots of each page's forms in both themes.
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <string>

#include "platform/events.hpp"
#include "root_view_harness.hpp"
#include "ui/window/main_section.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::testing {
namespace {

// Without the permission, the General page's banner is the second item in the column layout,
// Appearance follows it directly, the layout spacing is 16 and the banner ends above Appearance.
TEST(SettingsPagesInWindowTest, TheBannerStandsBetweenTheHeaderAndAppearance) {
  RootViewHarness harness;
  harness.accessibility.setTrusted(false);
  auto& view = harness.show();
  view.setSelectedSection(ui::MainSection::general);
  harness.run();
  ui::PageFrame* page = view.page(ui::MainSection::general);
  ASSERT_NE(page, nullptr);
  auto* banner = findNamed(*page, "general.banner");
  auto* appearance = findNamed(*page, "general.appearanceSection");
  ASSERT_TRUE(banner != nullptr && appearance != nullptr);
  EXPECT_TRUE(banner->isVisible());
  const int bannerIndex = page->columnLayout()->indexOf(banner);
  EXPECT_EQ(bannerIndex, 1);
  EXPECT_EQ(page->columnLayout()->indexOf(appearance), bannerIndex + 1);
  EXPECT_EQ(page->columnLayout()->spacing(), 16);
  EXPECT_LT(banner->geometry().bottom(), appearance->geometry().top());
}

// The statistics of a few protected and prevented clicks of two buttons.
MouseActivityStats someActivity() {
  // Records three events from a fixed start time, the second 0.042 s and the third 1.292 s after
  // it, across the left and side buttons.
  MouseActivityStats stats;
  const Date start = Date::fromUnixSeconds(1'765'701'187.045);
  stats.record(MouseActivityEvent::protectedClick(MouseActivityButton::left, std::nullopt, 200),
               start);
  stats.record(MouseActivityEvent::preventedDoubleClick(MouseActivityButton::left, 42, 200),
               start.adding(0.042));
  stats.record(MouseActivityEvent::protectedClick(MouseActivityButton::side, 1250, 150),
               start.adding(1.292));
  // Adds 1200 to the protected and left-click counters directly, on top of whatever the three
  // recorded events counted.
  stats.protectedClicks += 1200;
  stats.leftClicks += 1200;
  return stats;
}

// The three pages in one theme, named <page>_<form>_<theme>.png: the first
// launch without the permission, then with it, an update and some activity.
void shootPages(AppTheme theme, const std::string& themeName) {
  {
    // First form: without the permission and with the default activity and no update.
    RootViewHarness harness;
    harness.accessibility.setTrusted(false);
    harness.make();
    harness.appState->appTheme = theme;
    auto& view = harness.show();
    for (const auto& [section, name] : {std::pair{ui::MainSection::general, "general_banner"},
                                        std::pair{ui::MainSection::about, "about_no_update"},
                                        std::pair{ui::MainSection::activity, "activity_empty"}}) {
      view.setSelectedSection(section);
      harness.run();
      saveScreenshot(harness.root(), std::string(name) + "_" + themeName);
    }
  }
  // Second form: with the permission, an update and two targeted buttons, a left button down with
  // 200 and button 3 down with 150, plus the activity above.
  RootViewHarness harness;
  harness.make();
  harness.appState->appTheme = theme;
  harness.updates->availableVersion = std::string("1.5");
  harness.appState->targetedButtons = {TargetButton{platform::event_type::leftMouseDown, {}, 200},
                                       TargetButton{platform::event_type::otherMouseDown, 3, 150}};
  harness.appState->mouseActivityStats = someActivity();
  auto& view = harness.show();
  for (const auto& [section, name] : {std::pair{ui::MainSection::general, "general"},
                                      std::pair{ui::MainSection::about, "about_update"},
                                      std::pair{ui::MainSection::activity, "activity_filled"}}) {
    view.setSelectedSection(section);
    harness.run();
    saveScreenshot(harness.root(), std::string(name) + "_" + themeName);
  }
}

// Runs the same six shots in the light theme; the dark test below does it with dark.
TEST(ui_screenshots, GeneralAboutActivityLight) {
  shootPages(AppTheme::light, "light");
}

TEST(ui_screenshots, GeneralAboutActivityDark) {
  shootPages(AppTheme::dark, "dark");
}

}  // namespace
}  // namespace clikora::testing
