/*
 * Tests the General page that addGeneralSections builds into a PageFrame. The fixture builds the
 * page over AppState and finds each switch row by "general." plus the setting's name. After each
 * click it runs queued work so state and widgets agree. The tests flip the four switches both ways
 * and check that the theme picker stores its choice under Config::appThemeKey. They also check the
 * values shown at first launch with and without an existing login item, the switches that follow
 * the active profile, and a failing login item registration.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "page_test_fixture.hpp"
#include "settings/config.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/settings_toggle_row.hpp"
#include "ui/widgets/switch.hpp"
#include "ui/window/general_sections.hpp"

namespace clikora::testing {
namespace {

using ui::SettingsToggleRow;

class GeneralPageTest : public PageTest {
 protected:
  void build() {
    // State is made only when none exists yet, so a test can set it up itself before building.
    if (!appState) makeState();
    page = std::make_unique<ui::PageFrame>(ui::PageFrame::generalSpacing);
    ui::addGeneralSections(*page, *appState, scheduler.mainQueue());
    show(*page);
  }
  SettingsToggleRow* row(const char* name) const {
    return findNamed<SettingsToggleRow>(*page,
                                        QStringLiteral("general.") + QString::fromUtf8(name));
  }
  ui::SegmentedControl* themePicker() const {
    return findNamed<ui::SegmentedControl>(*page, QStringLiteral("general.themePicker"));
  }
  void clickSwitch(const char* name) {
    click(row(name)->toggle());
    // Runs the main queue so work scheduled by the click lands before the test checks.
    run();
  }

  std::unique_ptr<ui::PageFrame> page;
};

struct SwitchCase {
  const char* name;
  const char* title;
  Published<bool> AppState::*property;
};

TEST_F(GeneralPageTest, EachSwitchWritesItsSettingBothWays) {
  build();
  const std::vector<SwitchCase> cases{
      {"launchAtLogin", "Launch at login", &AppState::launchAtLogin},
      {"showMenuBarIcon", "Show in menu bar", &AppState::showMenuBarIcon},
      {"mouseWheelOnly", "Skip trackpad", &AppState::mouseWheelOnly},
      {"analyticsTrackingEnabled", "Anonymous analytics", &AppState::analyticsTrackingEnabled},
  };
  for (const SwitchCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    ASSERT_NE(row(entry.name), nullptr);
    EXPECT_EQ(row(entry.name)->titleLabel()->text(), QString::fromUtf8(entry.title));
    // The value is read first, so each case works whatever the switch's starting value.
    const bool before = (*appState).*entry.property;
    clickSwitch(entry.name);
    EXPECT_EQ((*appState).*entry.property, !before);
    EXPECT_EQ(row(entry.name)->isOn(), !before);
    clickSwitch(entry.name);
    EXPECT_EQ((*appState).*entry.property, before);
    EXPECT_EQ(row(entry.name)->isOn(), before);
  }
  // What the switches did reached the services behind the model.
  EXPECT_EQ(loginItem.registerCount(), 1);
  // launchAtLogin went on and off once in the loop, hence one registration and one unregistration.
  EXPECT_EQ(loginItem.unregisterCount(), 1);
}

TEST_F(GeneralPageTest, TheThemeSegmentsChooseAndStoreTheTheme) {
  build();
  ASSERT_EQ(themePicker()->count(), 3);
  const std::vector<std::pair<AppTheme, QString>> cases{
      {AppTheme::dark, "Dark"}, {AppTheme::light, "Light"}, {AppTheme::system, "System"}};
  for (const auto& [theme, title] : cases) {
    SCOPED_TRACE(title.toStdString());
    QAbstractButton* segment = nullptr;
    // The segment is found by its title, so the test does not rely on segment order.
    for (int id = 0; id < themePicker()->count(); ++id)
      if (themePicker()->segment(id)->text() == title) segment = themePicker()->segment(id);
    ASSERT_NE(segment, nullptr);
    click(segment);
    run();
    EXPECT_EQ(*appState->appTheme, theme);
    // The theme is stored as its toString text.
    EXPECT_EQ(defaults->stringValue(std::string(Config::appThemeKey)),
              std::string(toString(theme)));
    EXPECT_TRUE(segment->isChecked());
  }
}

// Whether the program is already registered as a login item at the first launch.
class GeneralPageFirstLaunchTest : public GeneralPageTest,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(GeneralPageFirstLaunchTest, ShowsTheDefaultsAndAnExistingLoginItem) {
  const bool registered = GetParam();
  // The login item's status is set before build, so the switch shows it from the start: on when
  // enabled, off when not registered.
  loginItem.setStatus(registered ? platform::LoginItemStatus::enabled
                                 : platform::LoginItemStatus::notRegistered);
  build();
  EXPECT_EQ(themePicker()->segment(themePicker()->currentId())->text(), QStringLiteral("System"));
  EXPECT_EQ(row("launchAtLogin")->isOn(), registered);
  EXPECT_TRUE(row("showMenuBarIcon")->isOn());
  EXPECT_TRUE(row("mouseWheelOnly")->isOn());
  EXPECT_TRUE(row("analyticsTrackingEnabled")->isOn());
}

// Runs the first-launch test once with true and once with false.
INSTANTIATE_TEST_SUITE_P(LoginItem, GeneralPageFirstLaunchTest, ::testing::Bool());

// launchAtLogin and showMenuBarIcon belong to the active profile. A new profile starts with launch
// off and the menu bar icon on, and returning to the first profile brings back its values.
TEST_F(GeneralPageTest, SelectingAnotherProfileMovesItsTwoSwitches) {
  build();
  const Uuid first = appState->activeMouseProfileID;
  clickSwitch("launchAtLogin");
  clickSwitch("showMenuBarIcon");
  ASSERT_TRUE(row("launchAtLogin")->isOn());
  ASSERT_FALSE(row("showMenuBarIcon")->isOn());

  const Uuid second = appState->addMouseProfile();
  run();
  EXPECT_FALSE(row("launchAtLogin")->isOn());
  EXPECT_TRUE(row("showMenuBarIcon")->isOn());

  appState->selectMouseProfile(first);
  run();
  EXPECT_TRUE(row("launchAtLogin")->isOn());
  EXPECT_FALSE(row("showMenuBarIcon")->isOn());
  // The global settings stay where they were.
  appState->selectMouseProfile(second);
  run();
  EXPECT_TRUE(row("mouseWheelOnly")->isOn());
}

TEST_F(GeneralPageTest, AFailingLoginItemLeavesTheSwitchOnAndShowsNothing) {
  build();
  // Registration now fails with this message.
  loginItem.setRegisterError("The operation couldn't be completed.");
  const LogCapture console;
  const auto windowsBefore = QApplication::topLevelWidgets().size();
  clickSwitch("launchAtLogin");
  EXPECT_EQ(loginItem.registerCount(), 1);
  EXPECT_TRUE(*appState->launchAtLogin);
  EXPECT_TRUE(row("launchAtLogin")->isOn());
  // The failure opens no window and no modal dialog. It is only reported once to analytics and
  // logged as the single console line below.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(analytics.exceptions.size(), 1U);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Failed to update login item status: "
                                                      "The operation couldn't be completed."});
}

}  // namespace
}  // namespace clikora::testing
