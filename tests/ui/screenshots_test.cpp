// Screenshots of the window's views, written to <build>/screenshots/ for people
// to look at; each is checked to have the view's size and not be one flat colour.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "root_view_harness.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/settings_toggle_row.hpp"
#include "ui/window/app_icon_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

// Builds a page frame from the shared widgets: a header, a card of two toggle rows with the first
// switched on, a three-segment control set to Light (id 1), a card of two link rows and a 72 by 72
// icon.
TEST(ui_screenshots, SharedCardsAndRows) {
  ui::PageFrame page;
  page.addWidget(
      ui::pageHeader(QStringLiteral("Cards and rows"), QStringLiteral("Shared widgets")));

  auto* toggles = new ui::SettingsCard;
  auto* on = new ui::SettingsToggleRow(QStringLiteral("Launch at login"),
                                       QStringLiteral("Start when you log in."));
  on->setOn(true);
  toggles->contentLayout()->addWidget(on);
  toggles->contentLayout()->addWidget(
      new ui::SettingsToggleRow(QStringLiteral("Show in menu bar")));
  page.addWidget(toggles);

  auto* segments = new ui::SegmentedControl;
  segments->addSegment(QStringLiteral("System"), 0);
  segments->addSegment(QStringLiteral("Light"), 1);
  segments->addSegment(QStringLiteral("Dark"), 2);
  segments->setCurrentId(1);
  page.addWidget(new ui::SettingsCard(segments));

  auto* links = new ui::SettingsCard;
  links->contentLayout()->addWidget(new ui::LinkRow(QStringLiteral("Official Website"), "globe",
                                                    QStringLiteral("https://example.org/")));
  links->contentLayout()->addWidget(new ui::LinkRow(QStringLiteral("Contact Support"), "envelope",
                                                    QStringLiteral("https://example.org/")));
  page.addWidget(links);

  auto* icon = new ui::AppIconView;
  icon->setFixedSize(72, 72);
  page.addWidget(icon);

  page.resize(760, 640);
  // Resizing and showing before the capture lets the layout settle at the screenshot's size.
  page.show();
  saveScreenshot(page, "shared_cards_and_rows");
}

// The root view at 900 x 760 in one theme, one picture per section, named
// root_<theme>_<section>.png.
void shotRootView(RootViewHarness& harness, const std::string& theme) {
  // Shows the window once, then selects each available section and runs before each capture so the
  // page switch and layout have landed.
  auto& view = harness.show(QSize(900, 760));
  for (const ui::MainSection section : ui::availableSections()) {
    view.setSelectedSection(section);
    harness.run();
    saveScreenshot(harness.root(), "root_" + theme + "_" + std::string(ui::toString(section)));
  }
}

// The missing permission and the update are set before the window shows, so the light shots
// include the banners and the About dot.
TEST(ui_screenshots, RootViewLightWithoutAccessAndWithAnUpdate) {
  RootViewHarness harness;
  harness.accessibility.setTrusted(false);
  harness.make();
  // updates exists only after make(), so it is set between make() and show().
  harness.updates->availableVersion = std::string("1.1.0");
  shotRootView(harness, "light");
}

TEST(ui_screenshots, RootViewDark) {
  RootViewHarness harness;
  harness.make();
  // The theme is set on the app state after make() and before show().
  harness.appState->appTheme = AppTheme::dark;
  shotRootView(harness, "dark");
}

// Captures the three alerts one after another; done(0) closes each before the next is raised.
TEST(ui_screenshots, Alerts) {
  RootViewHarness harness;
  auto& view = harness.show(QSize(900, 760));
  view.showFixHelp();
  harness.run();
  ASSERT_NE(view.fixHelpAlert(), nullptr);
  saveScreenshot(*view.fixHelpAlert(), "alert_click_debounce");
  view.fixHelpAlert()->done(0);
  harness.devices->updateError = std::string("This mouse did not accept the DPI change.");
  harness.run();
  ASSERT_NE(view.updateErrorAlert(), nullptr);
  saveScreenshot(*view.updateErrorAlert(), "alert_update_error");
  view.updateErrorAlert()->done(0);
  harness.defaults->failSaves(
      platform::SaveFailure{"/home/user/.config/com.orvane.Presswick/defaults.json",
                            "cannot write: No space left on device"});
  // A settings change from the app state, made while the defaults fail to save, is what raises the
  // save failure alert.
  harness.appState->smoothScrollEnabled = true;
  harness.run();
  ASSERT_NE(view.saveFailureAlert(), nullptr);
  saveScreenshot(*view.saveFailureAlert(), "alert_save_failure");
}

}  // namespace
}  // namespace clikora::testing
