/*
 * Tests the sheet that the About page's update row opens. Clicking the row shows a window-modal
 * sheet over the main window in its checking state. The simulated updater is then told to answer,
 * and the sheet's title and detail are compared for each outcome. The fixture pins the running
 * version to "1.4" so the expected texts can quote it. Further tests cover an updater with no
 * feed, cancelling, a second ask while a sheet is up, an ask made before any window exists, the
 * application-menu command, and screenshots of every state in light and dark palettes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tapwell_app.hpp"
#include "platform/qt/qt_theme.hpp"
#include "root_view_harness.hpp"
#include "ui/window/update_check_sheet.hpp"

namespace clikora::testing {
namespace {

using Phase = platform::UserUpdateCheck::Phase;

// The main window with the About page shown; the updater runs "1.4" and answers
// when the test says.
class UpdateCheckWindowTest : public ::testing::Test {
 protected:
  // The version is set before the window is shown, so every expected text in these tests can name
  // 1.4.
  void SetUp() override {
    harness.updater->setCurrentVersion("1.4");
    harness.show().setSelectedSection(ui::MainSection::about);
    harness.run();
  }

  // Each click is followed by harness.run(), so a test sees the state after the click has been
  // handled rather than the moment it was sent.
  void clickUpdateRow() {
    click(findNamed(harness.root(), QStringLiteral("about.updateRow")));
    harness.run();
  }
  // Asks the view's update-check controller afresh on each call rather than keeping a pointer.
  // After the sheet is dismissed this yields nullptr, which is how the tests see it go away.
  [[nodiscard]] ui::UpdateCheckSheet* sheet() const { return harness.view->updateCheck().sheet(); }

  // The sheet is up, over the main window, and says `title` and `detail`.
  void expectSheet(const QString& title, const QString& detail) const {
    ui::UpdateCheckSheet* shown = sheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The sheet's parent lies inside the main window and it is window-modal, so it blocks that
    // window rather than the whole application.
    EXPECT_EQ(shown->parentWidget()->window(), &harness.root());
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shown->title(), title);
    EXPECT_EQ(shown->detail(), detail);
    // Every line fits: the labels are as tall as their wrapped text.
    for (const QLabel* label : shown->findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      // heightForWidth at the label's current width is the height its wrapped text needs. A label
      // shorter than that would cut off a line, for example of the long not-configured
      // explanation.
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
  }

  RootViewHarness harness;
};

// One fixture runs the three outcomes in a row. Each pass clicks the row, sees the checking state
// with its cancel button, lets the updater answer, then dismisses with OK. A final count of 3
// shows that every click started a new user check.
TEST_F(UpdateCheckWindowTest, TheUpdateRowShowsTheCheckThenEachOutcome) {
  struct Case {
    const char* name;
    std::function<void(sim::SimUpdater&)> answer;
    QString title;
    QString detail;
  };
  // The failure detail is the updater's error text with a capital letter and a closing period:
  // "the update feed answered 503" becomes "The update feed answered 503."
  const std::vector<Case> cases{
      {"up to date", [](sim::SimUpdater& updater) { updater.reportNotFound(); },
       QStringLiteral("You\u2019re up to date"),
       QStringLiteral("Clikora 1.4 is the newest version available.")},
      {"newer version", [](sim::SimUpdater& updater) { updater.reportFound("1.5"); },
       QStringLiteral("Clikora 1.5 is available"),
       QStringLiteral(
           "You have version 1.4. Install the new version the way you installed Clikora.")},
      {"failure",
       [](sim::SimUpdater& updater) { updater.reportNotFound("the update feed answered 503"); },
       QStringLiteral("Update check failed"), QStringLiteral("The update feed answered 503.")},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    clickUpdateRow();
    // While checking, the detail is an empty string and only the title is shown.
    expectSheet(QStringLiteral("Checking for updates\u2026"), QString());
    EXPECT_TRUE(sheet()->isChecking());
    EXPECT_TRUE(findNamed<QPushButton>(*sheet(), "updates.checkSheet.cancel")->isVisible());

    testCase.answer(*harness.updater);
    harness.run();
    expectSheet(testCase.title, testCase.detail);
    EXPECT_FALSE(sheet()->isChecking());
    click(findNamed<QPushButton>(*sheet(), "updates.checkSheet.ok"));
    harness.run();
    EXPECT_EQ(sheet(), nullptr);
  }
  EXPECT_EQ(harness.updater->userCheckCount(), 3);
}

TEST_F(UpdateCheckWindowTest, WithoutAFeedItSaysUpdatesAreNotConfigured) {
  // With no feed configured, the click goes straight to the explanation, and the sheet never
  // enters the checking state.
  harness.updater->setConfigured(false);
  clickUpdateRow();
  expectSheet(QStringLiteral("Software updates are not configured for this build"),
              QStringLiteral("This copy of Clikora does not look for new versions. Install "
                             "updates the way you installed it."));
  EXPECT_FALSE(sheet()->isChecking());
}

// After a cancel, a late answer still updates the About page's model (availableVersion becomes
// "2.0") but must not bring a sheet back. The next click then starts from the checking state
// again.
TEST_F(UpdateCheckWindowTest, ACancelledCheckStaysAwayUntilTheNextAsk) {
  clickUpdateRow();
  click(findNamed<QPushButton>(*sheet(), "updates.checkSheet.cancel"));
  harness.run();
  EXPECT_EQ(sheet(), nullptr);

  // The answer still reaches the About page, not a window the user closed.
  harness.updater->reportFound("2.0");
  harness.run();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(harness.updates->availableVersion.get(), "2.0");

  clickUpdateRow();
  expectSheet(QStringLiteral("Checking for updates\u2026"), QString());
}

// A second ask made through the updates model while the sheet is up reuses that sheet. The same
// pointer is returned and only one sheet exists under the root.
TEST_F(UpdateCheckWindowTest, AnAskWhileTheSheetIsUpKeepsOneSheet) {
  clickUpdateRow();
  ui::UpdateCheckSheet* first = sheet();
  harness.updates->checkForUpdates();
  harness.run();
  EXPECT_EQ(sheet(), first);
  EXPECT_EQ(harness.root().findChildren<ui::UpdateCheckSheet*>().size(), 1);
}

TEST(UpdateCheckWindow, ChecksMadeBeforeTheWindowAreNotShownLater) {
  RootViewHarness harness;
  harness.make();
  // The view is cleared, so the ask below finds no window. The later show() must not bring up a
  // sheet for that old ask.
  harness.view = nullptr;
  harness.updater->setConfigured(false);
  harness.updates->checkForUpdates();  // an ask with no window to show it
  harness.show();
  EXPECT_EQ(harness.view->updateCheck().sheet(), nullptr);
}

// "Check for Updates..." in the application menu, as the application entry
// installs it, with the window's real root view.
TEST(UpdateCheckWindow, TheMenuCommandShowsTheCheck) {
  RootViewHarness harness;
  // Builds the device manager from the harness's services with an empty device catalogue, as the
  // application entry would.
  auto makeDevices = [&harness] {
    return std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        *harness.defaults, harness.scheduler.mainQueue(), harness.scheduler, harness.hid,
        harness.makeMetricsQueue, DeviceCatalog::empty()});
  };
  // Gives the application the real ContentView, so the menu command reaches the same update-check
  // controller the window uses.
  auto makeRootView = [](const RootViewModels& models) -> std::shared_ptr<platform::RootView> {
    return std::make_shared<ui::ContentView>(models);
  };
  TapwellApp app(AppEnvironment{harness.defaults,
                                harness.scheduler.mainQueue(),
                                harness.scheduler,
                                harness.application,
                                harness.accessibility,
                                harness.loginItem,
                                harness.updater,
                                harness.interceptor,
                                harness.analytics,
                                makeDevices,
                                {},
                                harness.bundle,
                                makeRootView});
  app.openScene();
  harness.run();
  auto* view = dynamic_cast<ui::ContentView*>(app.rootView().get());
  ASSERT_NE(view, nullptr);
  const platform::MenuCommand* command = nullptr;
  // The command is matched by its exact title, written with three plain dots. If several entries
  // had that title, the last one would win.
  for (const auto& entry : harness.application.menuCommands())
    if (entry.title == "Check for Updates...") command = &entry;
  ASSERT_NE(command, nullptr);

  command->action();
  harness.run();
  ASSERT_NE(view->updateCheck().sheet(), nullptr);
  EXPECT_TRUE(view->updateCheck().sheet()->isVisible());
  EXPECT_EQ(view->updateCheck().sheet()->title(), QStringLiteral("Checking for updates\u2026"));
  harness.updater->reportNotFound();
  harness.run();
  EXPECT_EQ(view->updateCheck().sheet()->title(), QStringLiteral("You\u2019re up to date"));
}

// The sheet in each state, light and dark, named update_check_<theme>_<state>.png.
class UpdateCheckScreenshots : public UpdateCheckWindowTest,
                               public ::testing::WithParamInterface<AppTheme> {
 protected:
  // make() comes first so the app state exists. The theme and palette are set before the base
  // SetUp shows the window, so the window opens in that theme.
  void SetUp() override {
    harness.make();
    harness.appState->appTheme = GetParam();
    // The sheet is a window of its own: the dark theme goes on the application
    // palette, as the program does.
    if (GetParam() == AppTheme::dark)
      QApplication::setPalette(platform::appearancePalette(platform::Appearance::dark));
    UpdateCheckWindowTest::SetUp();
  }
  // The application palette is global, so the one captured at construction is put back; a dark
  // palette would otherwise carry into later tests.
  void TearDown() override { QApplication::setPalette(applicationPalette); }

  // The file name joins theme and state, for example dark and "found" give
  // update_check_dark_found.
  void shoot(const std::string& state) {
    ASSERT_NE(sheet(), nullptr);
    saveScreenshot(*sheet(), std::string("update_check_") +
                                 (GetParam() == AppTheme::dark ? "dark_" : "light_") + state);
  }

  const QPalette applicationPalette = QApplication::palette();
};

TEST_P(UpdateCheckScreenshots, EveryState) {
  const std::vector<std::pair<std::string, std::function<void()>>> answers{
      {"up_to_date", [this] { harness.updater->reportNotFound(); }},
      {"found", [this] { harness.updater->reportFound("1.5"); }},
      {"failed",
       [this] {
         harness.updater->reportNotFound(
             "Couldn't connect to server: Failed to connect to updates.orvane.com port 443");
       }},
  };
  for (const auto& [state, answer] : answers) {
    clickUpdateRow();
    // The checking state looks the same before every answer, so it is captured only on the first
    // pass.
    if (state == answers.front().first) shoot("checking");
    answer();
    harness.run();
    shoot(state);
    // accept() closes the sheet directly instead of clicking OK, ready for the next pass.
    sheet()->accept();
    harness.run();
  }
  harness.updater->setConfigured(false);
  clickUpdateRow();
  shoot("not_configured");
}

// The name generator gives the test suffixes Light and Dark instead of parameter indices.
INSTANTIATE_TEST_SUITE_P(Themes, UpdateCheckScreenshots,
                         ::testing::Values(AppTheme::light, AppTheme::dark), [](const auto& test) {
                           return std::string(test.param == AppTheme::dark ? "Dark" : "Light");
                         });

}  // namespace
}  // namespace clikora::testing
