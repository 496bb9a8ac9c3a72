/*
 * Tests the main window's root view through RootViewHarness: sidebar sections and the page stack
 * they switch, recorded analytics screens, accessibility checks and the permission banner, the
 * sidebar's show button and widths, the alerts for failed mouse changes, failed saves and help,
 * the stored mouse choice, the update dot, the footer and the page column layout. The fixture
 * drives the view the way a user would: it finds widgets by object name, clicks rows at their
 * drawn rectangles, then calls harness.run() so the virtual main queue and Qt's events settle
 * before anything is checked. Tests that need different construction settings make their own local
 * harness.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>

#include "root_view_harness.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/main_section.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/sidebar.hpp"
#include "ui/window/split_view_width_keeper.hpp"

namespace clikora::testing {
namespace {

using ui::MainSection;

// Each test gets a fresh harness; tests call harness.show() themselves, so helpers that look into
// the window only work after that.
class RootViewTest : public ::testing::Test {
 protected:
  QListWidget* sections() { return findNamed<QListWidget>(harness.root(), "sidebar.sections"); }
  // Finds a row by the MainSection stored under Sidebar::sectionRole rather than by position,
  // because the sidebar's order differs from the enum's; gives nullptr when no row carries the
  // section.
  QListWidgetItem* row(MainSection section) {
    for (int index = 0; index < sections()->count(); ++index)
      if (sections()->item(index)->data(ui::Sidebar::sectionRole).toInt() ==
          static_cast<int>(section))
        return sections()->item(index);
    return nullptr;
  }
  void choose(MainSection section) {
    QListWidget* list = sections();
    // The click goes to the list's viewport at the row's visual centre, as a real mouse press
    // would, so the same selection path as a user's click is exercised.
    click(list->viewport(), list->visualItemRect(row(section)).center());
    // Running afterwards lets the selection pass through the models and switch the page stack
    // before the caller checks it.
    harness.run();
  }
  QWidget* shownPage() {
    // The page stack named root.pages; its current widget is compared with view.page(section) to
    // tell which page is on screen.
    return findNamed<QStackedWidget>(harness.root(), "root.pages")->currentWidget();
  }

  RootViewHarness harness;
};

// Each section's raw string must round-trip through mainSectionFromString, and parsing is exact:
// the title "Features" and the empty string both give no section.
TEST(MainSectionTest, TitlesSymbolsAndRawValues) {
  struct Case {
    MainSection section;
    const char* raw;
    const char* title;
    const char* icon;
  };
  const Case cases[] = {{MainSection::features, "features", "Features", "computermouse"},
                        {MainSection::general, "general", "General", "gearshape"},
                        {MainSection::devices, "devices", "Devices", "cable.connector"},
                        {MainSection::activity, "activity", "Activity", "chart.bar"},
                        {MainSection::about, "about", "About", "info.circle"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ui::toString(c.section), c.raw);
    EXPECT_EQ(ui::title(c.section), c.title);
    EXPECT_EQ(ui::iconName(c.section), c.icon);
    EXPECT_EQ(ui::mainSectionFromString(c.raw), c.section);
  }
  EXPECT_EQ(ui::mainSectionFromString("Features"), std::nullopt);
  EXPECT_EQ(ui::mainSectionFromString(""), std::nullopt);
}

TEST_F(RootViewTest, StartsOnFeaturesAndEachChoiceShowsItsPageAndRecordsItsTitle) {
  auto& view = harness.show();
  // Showing the window checks the permission once without prompting and records one screen for the
  // start section.
  EXPECT_EQ(harness.accessibility.queryCount(), 1);
  EXPECT_EQ(harness.accessibility.promptCount(), 0);
  EXPECT_EQ(harness.analytics.screens, std::vector<std::string>{"Features"});
  EXPECT_EQ(shownPage(), view.page(MainSection::features));

  std::vector<std::string> titles;
  // Collects the row titles in display order: General comes first even though Features is the page
  // shown at start.
  for (int index = 0; index < sections()->count(); ++index)
    titles.push_back(sections()->item(index)->text().toStdString());
  EXPECT_EQ(titles,
            (std::vector<std::string>{"General", "Features", "Devices", "Activity", "About"}));
  EXPECT_TRUE(row(MainSection::features)->isSelected());

  // Clearing the startup record leaves only the screens caused by the choices below.
  harness.analytics.screens.clear();
  // The order makes every step a real change and ends back on Features, so five distinct screens
  // are expected.
  for (MainSection section : {MainSection::general, MainSection::about, MainSection::devices,
                              MainSection::activity, MainSection::features}) {
    choose(section);
    EXPECT_EQ(view.selectedSection(), section);
    EXPECT_EQ(shownPage(), view.page(section));
  }
  EXPECT_EQ(harness.analytics.screens,
            (std::vector<std::string>{"General", "About", "Devices", "Activity", "Features"}));

  choose(MainSection::features);  // already chosen: no change, no screen
  // Still five: the repeated choice added nothing.
  EXPECT_EQ(harness.analytics.screens.size(), 5U);
}

// Clearing the selection leaves selectedSection empty, but the stack falls back to the Features
// page; since the shown page changed from About, one Features screen is recorded.
TEST_F(RootViewTest, NoSelectionShowsFeatures) {
  auto& view = harness.show();
  choose(MainSection::about);
  harness.analytics.screens.clear();
  view.setSelectedSection(std::nullopt);
  harness.run();
  EXPECT_EQ(view.selectedSection(), std::nullopt);
  EXPECT_EQ(shownPage(), view.page(MainSection::features));
  EXPECT_EQ(harness.analytics.screens, std::vector<std::string>{"Features"});
  EXPECT_TRUE(row(MainSection::features)->isSelected()) << "the page shown keeps its row marked";
}

TEST_F(RootViewTest, AClickOnEmptySidebarSpaceKeepsThePageSelected) {
  auto& view = harness.show();
  choose(MainSection::about);
  harness.analytics.screens.clear();
  QListWidget* list = sections();
  const QRect last = list->visualItemRect(row(MainSection::about));
  // A point 40 pixels below About, which is the last row; the two assertions make sure it is still
  // inside the viewport and hits no item, so the click really lands on empty space.
  const QPoint below(last.center().x(), last.bottom() + 40);
  ASSERT_LT(below.y(), list->viewport()->height());
  ASSERT_EQ(list->itemAt(below), nullptr) << "empty space";
  click(list->viewport(), below);
  harness.run();
  // A Ctrl+click on the chosen row would take its selection away too.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, last.center());
  harness.run();
  EXPECT_EQ(view.selectedSection(), MainSection::about);
  EXPECT_EQ(shownPage(), view.page(MainSection::about));
  EXPECT_TRUE(row(MainSection::about)->isSelected());
  // Exactly one row is selected: neither click cleared the selection nor added to it.
  EXPECT_EQ(list->selectedItems().size(), 1);
  // No screen is recorded because the section never changed.
  EXPECT_TRUE(harness.analytics.screens.empty());
}

// Hiding and showing again counts as coming on screen: the permission is queried a second time
// (the first came from show()), still without a prompt, and the current section is recorded again.
TEST_F(RootViewTest, ComingOnScreenAgainRechecksThePermissionAndRecordsTheSection) {
  harness.show();
  choose(MainSection::activity);
  harness.analytics.screens.clear();
  harness.root().hide();
  harness.root().show();
  harness.run();
  EXPECT_EQ(harness.accessibility.queryCount(), 2);
  EXPECT_EQ(harness.accessibility.promptCount(), 0);
  EXPECT_EQ(harness.analytics.screens, std::vector<std::string>{"Activity"});
}

TEST_F(RootViewTest, TheToolbarButtonShowsACollapsedSidebar) {
  harness.show();
  auto* sidebar = findNamed<QWidget>(harness.root(), "sidebar");
  auto* button =
      findNamed<QToolBar>(harness.root(), "root.toolbar")->findChild<QAction*>("root.showSidebar");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Show Sidebar"));
  // Triggering while the sidebar is visible must leave it visible rather than toggle it off.
  button->trigger();
  EXPECT_TRUE(sidebar->isVisible()) << "a visible sidebar stays";
  sidebar->hide();
  button->trigger();
  harness.run();
  EXPECT_TRUE(sidebar->isVisible());
}

// All three widths lie inside 220 to 260, the range SplitViewWidthKeeper leaves alone, so any
// width that comes back different points at the hide and show path.
TEST_F(RootViewTest, AHiddenSidebarComesBackAtTheWidthItHad) {
  harness.show();
  auto* split = findNamed<QSplitter>(harness.root(), "root.split");
  auto* sidebar = split->widget(0);
  QAction* button =
      findNamed<QToolBar>(harness.root(), "root.toolbar")->findChild<QAction*>("root.showSidebar");
  for (const int width : {240, 252, 225}) {
    SCOPED_TRACE(width);
    // The second pane gets the rest minus the handle, so the sizes add up to the splitter's width
    // and the first pane keeps exactly the requested width, which the assertion confirms.
    split->setSizes({width, split->width() - width - split->handleWidth()});
    harness.run();
    ASSERT_EQ(split->sizes()[0], width);
    sidebar->hide();
    harness.run();
    button->trigger();
    harness.run();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(split->sizes()[0], width);
  }
}

// The alert's message for a failed change of a mouse.
struct ErrorCase {
  const char* error;
  const char* message;
};

// Two messages by two ways of closing make four rounds; an empty error text is shown as the
// generic message, and closing by OK or by Escape must both clear the device manager's error and
// drop the alert.
TEST_F(RootViewTest, AFailedChangeShowsItsAlertUntilClosedAnyWay) {
  auto& view = harness.show();
  const ErrorCase cases[] = {
      {"This mouse did not accept the DPI change.", "This mouse did not accept the DPI change."},
      {"", "The setting could not be changed."}};
  for (const ErrorCase& c : cases) {
    for (const bool byEscape : {false, true}) {
      SCOPED_TRACE(std::string(c.error) + (byEscape ? " escape" : " ok"));
      // Setting the device manager's error is all that raises the alert; nothing is called on the
      // view directly.
      harness.devices->updateError = std::string(c.error);
      harness.run();
      QMessageBox* alert = view.updateErrorAlert();
      ASSERT_NE(alert, nullptr);
      EXPECT_TRUE(alert->isVisible());
      EXPECT_EQ(alert->text(), QStringLiteral("Couldn\u2019t Update Mouse"));
      EXPECT_EQ(alert->informativeText().toStdString(), c.message);
      if (byEscape) {
        QTest::keyClick(alert, Qt::Key_Escape);
      } else {
        click(alert->button(QMessageBox::Ok));
      }
      harness.run();
      // updateError is dereferenced to compare the optional it holds; after closing it must hold
      // nothing.
      EXPECT_EQ(*harness.devices->updateError, std::nullopt);
      EXPECT_EQ(view.updateErrorAlert(), nullptr);
    }
  }
  // A refusal from the device manager itself reaches the alert too.
  EXPECT_FALSE(harness.devices->setDPI(800, "no such mouse"));
  harness.run();
  ASSERT_NE(view.updateErrorAlert(), nullptr);
  EXPECT_EQ(view.updateErrorAlert()->informativeText(),
            QStringLiteral("The mouse is no longer connected."));
}

// Shared by both save tests; its reason is expected verbatim inside the alert's text.
const platform::SaveFailure kDiskFull{"/home/user/.config/com.orvane.Presswick/defaults.json",
                                      "cannot write: No space left on device"};

// One alert per run of failures: a failing save shows it, later failures stay silent after it is
// closed, a save that succeeds re-arms it, and a success while the alert is open closes it.
TEST_F(RootViewTest, AFailedSaveIsToldOnceInTheWindowUntilASaveSucceeds) {
  auto& view = harness.show();
  // Each click on the Features zoom switch changes a setting, which makes the defaults try to
  // save.
  const auto flipZoom = [this] {
    click(findNamed<QWidget>(harness.root(), "features.zoom.switch"));
    harness.run();
  };
  harness.defaults->failSaves(kDiskFull);
  flipZoom();
  QMessageBox* alert = view.saveFailureAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->parentWidget(), &harness.root());
  EXPECT_EQ(alert->text(), QStringLiteral("Couldn\u2019t Save Settings"));
  // The path sits on its own line and the failure reason follows it in parentheses.
  EXPECT_EQ(alert->informativeText().toStdString(),
            "Your settings could not be saved to\n"
            "/home/user/.config/com.orvane.Presswick/defaults.json\n"
            "(cannot write: No space left on device).\n\n"
            "Your changes stay in effect while Clikora runs, and saving is tried again with your "
            "next change.");
  click(alert->button(QMessageBox::Ok));
  harness.run();
  EXPECT_EQ(view.saveFailureAlert(), nullptr);

  // Later saves that fail are not told again...
  flipZoom();
  // Both flips fail to save, but the alert was already told once, so none appears.
  flipZoom();
  EXPECT_EQ(view.saveFailureAlert(), nullptr);
  // ...until a save has succeeded in between.
  harness.defaults->failSaves(std::nullopt);
  flipZoom();
  // That save succeeded, so there is nothing to tell; it only re-arms the alert for the next
  // failure.
  EXPECT_EQ(view.saveFailureAlert(), nullptr);
  harness.defaults->failSaves(kDiskFull);
  flipZoom();
  ASSERT_NE(view.saveFailureAlert(), nullptr);
  // A save that succeeds while the alert is open (a change from the status menu)
  // takes it away: the settings are stored after all.
  harness.defaults->failSaves(std::nullopt);
  // The change comes through the app state, not the window, the same way a status menu change
  // would.
  harness.appState->smoothScrollEnabled = true;
  harness.run();
  EXPECT_EQ(view.saveFailureAlert(), nullptr);
}

TEST_F(RootViewTest, AFailedSaveWhileTheWindowIsHiddenIsToldWhenItShows) {
  auto& view = harness.show();
  harness.root().hide();
  harness.defaults->failSaves(kDiskFull);
  harness.appState->smoothScrollEnabled = true;  // from the status menu
  harness.run();
  // Nothing is shown while the window is hidden; the failure is kept until it shows.
  EXPECT_EQ(view.saveFailureAlert(), nullptr);

  harness.root().show();
  harness.run();
  ASSERT_NE(view.saveFailureAlert(), nullptr);
  EXPECT_TRUE(view.saveFailureAlert()->isVisible());
  EXPECT_THAT(view.saveFailureAlert()->informativeText().toStdString(),
              ::testing::HasSubstr(kDiskFull.reason));
}

// Sheets stack: the first is parented to the root window, the second to the first, and an alert
// raised while both are open is parented to the innermost one.
TEST_F(RootViewTest, AlertsOpenOverTheTopmostSheet) {
  auto& view = harness.show();
  auto* sheet = new QDialog;
  sheet->setObjectName("test.sheet");
  view.openSheet(sheet);
  harness.run();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->parentWidget(), &harness.root());
  auto* inner = new QDialog;
  view.openSheet(inner);
  harness.run();
  EXPECT_EQ(inner->parentWidget(), sheet);

  harness.devices->updateError = std::string("The mouse is no longer connected.");
  harness.run();
  ASSERT_NE(view.updateErrorAlert(), nullptr);
  EXPECT_EQ(view.updateErrorAlert()->parentWidget(), inner);
  EXPECT_TRUE(view.updateErrorAlert()->isVisible());
  click(view.updateErrorAlert()->button(QMessageBox::Ok));
  // The alert and both sheets are closed first, so nothing is stacked over the root window when
  // the help alert opens.
  inner->close();
  sheet->close();
  harness.run();

  view.showFixHelp();
  ASSERT_NE(view.fixHelpAlert(), nullptr);
  // With no sheet open, the help alert goes back to the root window.
  EXPECT_EQ(view.fixHelpAlert()->parentWidget(), &harness.root());
}

TEST_F(RootViewTest, TheClickDebounceHelpOpensAndClosesWithItsFlag) {
  auto& view = harness.show();
  view.showFixHelp();
  QMessageBox* alert = view.fixHelpAlert();
  ASSERT_NE(alert, nullptr);
  // The view's state flag is true exactly while the help alert is open and false after Escape
  // closes it.
  EXPECT_TRUE(view.state().showingFixHelp);
  EXPECT_EQ(alert->text(), QStringLiteral("Click debounce"));
  EXPECT_EQ(alert->informativeText(),
            QStringLiteral("Record the mouse buttons that accidentally double-click, then adjust "
                           "the delay until accidental repeats stop without making normal clicks "
                           "feel slow."));
  // The title heads the body once; the title bar names the program.
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Clikora"));
  // The message reads as a paragraph, not a narrow column of short lines.
  for (QLabel* label : alert->findChildren<QLabel*>()) {
    // Picks out the label that holds the informative text by comparing texts.
    if (label->text() != alert->informativeText()) continue;
    EXPECT_GE(label->width(), 360);
    // At least 360 wide and under five line spacings high, so the paragraph wraps to a few long
    // lines.
    EXPECT_LT(label->height(), 5 * label->fontMetrics().lineSpacing());
  }
  QTest::keyClick(alert, Qt::Key_Escape);
  harness.run();
  EXPECT_FALSE(view.state().showingFixHelp);
  EXPECT_EQ(view.fixHelpAlert(), nullptr);
}

TEST_F(RootViewTest, TheSelectedMouseIsStoredAndRemoved) {
  // make() alone is enough here: storing the mouse choice needs no window on screen.
  auto& view = harness.make();
  EXPECT_EQ(view.selectedDeviceID(), std::nullopt);
  view.setSelectedDeviceID("usb-046d-c08b-1");
  EXPECT_EQ(harness.defaults->stringValue(Config::selectedMouseDeviceIDKey), "usb-046d-c08b-1");
  // A second make() reuses the models, since appState is already set, and builds a new ContentView
  // over the same defaults; it must read the stored ID back.
  EXPECT_EQ(harness.make().selectedDeviceID(), "usb-046d-c08b-1") << "a new root view reads it";
  // harness.view is now the view made by the second make().
  harness.view->setSelectedDeviceID(std::nullopt);
  // Clearing the choice removes the key rather than storing an empty value.
  EXPECT_FALSE(harness.defaults->contains(Config::selectedMouseDeviceIDKey));
}

// Widths from 220 to 260 inclusive are kept and any other width is reset to 240: 219 and 261 just
// outside, and 120 far below.
TEST(SplitViewWidthTest, ThePaneIsPutBackTo240WhenOutside220To260) {
  struct Case {
    int width;
    int expected;
  };
  const Case cases[] = {{219, 240}, {220, 220}, {240, 240}, {260, 260}, {261, 240}, {120, 240}};
  sim::VirtualScheduler scheduler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    QSplitter splitter;
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(900, 400);
    // Calling schedule() and then runUntilIdle lets the keeper act on the virtual main queue it
    // was given; the assertion before it confirms the width was unchanged until then.
    ui::SplitViewWidthKeeper keeper(&splitter, {}, scheduler.mainQueue());
    splitter.show();
    splitter.setSizes({c.width, 900 - c.width - splitter.handleWidth()});
    ASSERT_EQ(splitter.sizes()[0], c.width);
    keeper.schedule();
    scheduler.runUntilIdle();
    EXPECT_EQ(splitter.sizes()[0], c.expected);
  }
}

// The sidebar opens at 240; a hidden sidebar must stay hidden when viewDidAppear runs the width
// check again.
TEST_F(RootViewTest, TheSidebarStartsAt240AndAHiddenOneIsLeftAlone) {
  harness.show();
  auto* split = findNamed<QSplitter>(harness.root(), "root.split");
  EXPECT_EQ(split->sizes()[0], 240);
  split->widget(0)->hide();
  harness.view->viewDidAppear();
  harness.run();
  EXPECT_TRUE(split->widget(0)->isHidden());
}

TEST_F(RootViewTest, TheUpdateDotMarksAboutOnlyWhileAnUpdateIsAvailable) {
  harness.show();
  // Collects the rows flagged with updateDotRole as title:description, and requires every
  // unflagged row to have an empty accessible description.
  auto dotRows = [this] {
    std::vector<std::string> marked;
    for (int index = 0; index < sections()->count(); ++index) {
      auto* item = sections()->item(index);
      const QString value = item->data(Qt::AccessibleDescriptionRole).toString();
      if (item->data(ui::Sidebar::updateDotRole).toBool())
        marked.push_back(item->text().toStdString() + ":" + value.toStdString());
      else
        EXPECT_TRUE(value.isEmpty()) << item->text().toStdString();
    }
    return marked;
  };
  EXPECT_TRUE(dotRows().empty());
  harness.updates->availableVersion = std::string("2.0.0");
  harness.run();
  // Only the About row is marked, and its accessible description tells screen reader users about
  // the update.
  EXPECT_EQ(dotRows(), std::vector<std::string>{"About:New version available"});

  // The dot is drawn in the accent colour, and white while About is selected.
  auto dotColor = [this] {
    QListWidget* list = sections();
    const QRect rowRect = list->visualItemRect(row(MainSection::about));
    const QImage image = list->viewport()->grab().toImage();
    // Reads one pixel of the grabbed viewport at a fixed offset left of the About row's right
    // edge, on its vertical centre, where the dot is drawn.
    return image.pixelColor(rowRect.right() - 12 - 4, rowRect.center().y());
  };
  EXPECT_EQ(dotColor().rgb(), ui::accentColor(sections()->palette()).rgb());
  choose(MainSection::about);
  // Once About is selected, the dot drawn over the selected row is white.
  EXPECT_EQ(dotColor().rgb(), QColor(Qt::white).rgb());

  harness.updates->availableVersion = std::nullopt;
  harness.run();
  EXPECT_TRUE(dotRows().empty());
}

// Four points spread over the footer: its centre, near its top-left corner, near its right edge
// and near its bottom-right corner; each round first goes to General so the click is a real
// change, recorded once as About.
TEST_F(RootViewTest, AClickAnywhereInTheFooterSelectsAbout) {
  auto& view = harness.show();
  auto* footer = findNamed<QWidget>(harness.root(), "sidebar.footer");
  const QRect area = footer->rect();
  for (const QPoint point :
       {area.center(), QPoint(1, 1), QPoint(area.right() - 2, area.center().y()),
        QPoint(area.right() - 1, area.bottom() - 1)}) {
    choose(MainSection::general);
    harness.analytics.screens.clear();
    click(footer, point);
    harness.run();
    EXPECT_EQ(view.selectedSection(), MainSection::about) << point.x() << "," << point.y();
    EXPECT_EQ(harness.analytics.screens, std::vector<std::string>{"About"});
  }
  // A click while About is already selected changes nothing and leaves only the one screen from
  // the last round.
  click(footer);
  harness.run();
  EXPECT_EQ(view.selectedSection(), MainSection::about);
  EXPECT_EQ(harness.analytics.screens.size(), 1U) << "About stays, with no new screen";
}

TEST_F(RootViewTest, TheFooterShowsTheBundlesVersion) {
  struct Case {
    std::optional<std::string> version;
    bool bundle;
    const char* text;
  };
  const Case cases[] = {{"1.4.2", true, "Version 1.4.2"},
                        {std::nullopt, true, "Version Unknown"},
                        {std::nullopt, false, "Version Unknown"}};
  for (const Case& c : cases) {
    // Each case needs its own harness because the bundle has to be set up before the view is made.
    RootViewHarness local;
    // The key is erased first so that only the case's version, if any, is present.
    local.bundle->info.erase("CFBundleShortVersionString");
    if (c.version) local.bundle->info["CFBundleShortVersionString"] = *c.version;
    // Resetting the pointer makes the view get no bundle at all; a missing version and a missing
    // bundle both read Version Unknown.
    if (!c.bundle) local.bundle.reset();
    local.show();
    EXPECT_EQ(findNamed<QLabel>(local.root(), "sidebar.version")->text().toStdString(), c.text);
  }
}

// Without the permission, banners show on Features and General only. Settings opens the system
// page without a new query, Check prompts, granting alone changes nothing until checked, and
// revoking plus checking again brings both banners back.
TEST_F(RootViewTest, TheBannerShowsOnFeaturesAndGeneralExactlyWhileAccessIsMissing) {
  harness.accessibility.setTrusted(false);
  auto& view = harness.show();
  auto bannersShown = [&] {
    std::vector<std::string> shown;
    for (MainSection section : ui::allSections()) {
      for (auto* frame : view.page(section)->findChildren<QFrame*>())
        if (frame->objectName().endsWith(".banner") && !frame->isHidden())
          shown.emplace_back(ui::toString(section));
    }
    return shown;
  };
  EXPECT_EQ(bannersShown(), (std::vector<std::string>{"features", "general"}));

  // "Settings" shows where to grant access without asking again.
  click(findNamed<QPushButton>(harness.root(), "features.banner.settings"));
  EXPECT_EQ(harness.accessibility.openSettingsCount(), 1);
  // Still one: the query from show(), none added by opening Settings.
  EXPECT_EQ(harness.accessibility.queryCount(), 1);

  // "Check" asks with the prompt; still missing, the banner stays.
  click(findNamed<QPushButton>(harness.root(), "features.banner.check"));
  harness.run();
  EXPECT_EQ(harness.accessibility.promptCount(), 1);
  EXPECT_EQ(bannersShown().size(), 2U);

  // Granted meanwhile: it stays until checked, then goes at once.
  harness.accessibility.setTrusted(true);
  harness.run();
  EXPECT_EQ(bannersShown().size(), 2U);
  choose(MainSection::general);
  click(findNamed<QPushButton>(harness.root(), "general.banner.check"));
  harness.run();
  // One check from General hides the banners on both pages at once and records the grant once.
  EXPECT_TRUE(bannersShown().empty());
  EXPECT_EQ(harness.analytics.count("accessibility_granted"), 1);

  // Missing again: back it comes, directly under the header.
  harness.accessibility.setTrusted(false);
  harness.appState->checkAccessibility(false);
  harness.run();
  EXPECT_EQ(bannersShown().size(), 2U);
  auto* banner = findNamed<QWidget>(harness.root(), "general.banner");
  auto* header = view.page(MainSection::general)->findChild<QWidget*>("page.header");
  // bottom() is the header's last pixel row, hence the 1, followed by the page's generalSpacing
  // before the banner begins.
  EXPECT_EQ(banner->y(), header->geometry().bottom() + 1 + ui::PageFrame::generalSpacing);
}

struct ColumnCase {
  int windowWidth;
  bool centred;
};

// At 1100 the page area is wider than 700, so the column is 700 and centred; at 760 the sidebar
// leaves less than 700, so the column fills the whole area.
TEST_F(RootViewTest, ThePageColumnIs700WideAndCentredOrFullWidthLessTheMargins) {
  for (const ColumnCase c : {ColumnCase{1100, true}, ColumnCase{760, false}}) {
    SCOPED_TRACE(c.windowWidth);
    RootViewHarness local;
    auto& view = local.show(QSize(c.windowWidth, 760));
    ui::PageFrame* page = view.page(MainSection::features);
    const int area = page->viewport()->width();
    QWidget* column = page->column();
    if (c.centred) {
      EXPECT_EQ(column->width(), 700);
      // One pixel of slack covers an odd leftover that cannot be split evenly.
      EXPECT_NEAR(column->x(), (area - 700) / 2, 1);
    } else {
      EXPECT_LT(area, 700);
      EXPECT_EQ(column->width(), area);
    }
    auto* header = page->findChild<QWidget*>("page.header");
    // The header fills the column minus the margin on each side.
    EXPECT_EQ(header->width(), column->width() - 2 * ui::PageFrame::margin);
  }
}

// Connects a simulated HID mouse and adds the first device found; the manager's live refresh timer
// must run only while the Devices page is chosen and the window is shown.
TEST_F(RootViewTest, TheDevicesPageReadsLiveFactsOnlyWhileOnScreen) {
  sim::SimHidDeviceSpec mouse;
  mouse.properties = mouseProperties(0x046D, 0xC08B, 0x1000, "G502");
  harness.hid.connect(std::move(mouse));
  auto& view = harness.show();
  harness.run();
  const auto available = harness.devices->availableDevices();
  ASSERT_FALSE(available.empty());
  harness.devices->addDevice(available.front().id);
  harness.run();
  // Adding the device alone does not start the timer while another page is shown.
  EXPECT_FALSE(harness.devices->liveRefreshTimerRunning());

  choose(MainSection::devices);
  ASSERT_TRUE(view.selectedDevice());
  EXPECT_TRUE(harness.devices->liveRefreshTimerRunning());
  choose(MainSection::about);
  EXPECT_FALSE(harness.devices->liveRefreshTimerRunning());
  choose(MainSection::devices);
  EXPECT_TRUE(harness.devices->liveRefreshTimerRunning());
  harness.root().hide();
  harness.run();
  EXPECT_FALSE(harness.devices->liveRefreshTimerRunning()) << "a closed window shows nothing live";
}

}  // namespace
}  // namespace clikora::testing
