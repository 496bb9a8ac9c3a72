/*
 * Tests the menu-bar manager's status item through MenuBarWorld. It covers the text built from
 * menu-bar mice, the active icon, when the item exists, the one-time notice after the main window
 * closes without a shown item, and which mice the device manager reads live. Each case builds a
 * fresh world, so settings, drivers and scheduler time never carry over between cases. Model
 * setters take effect only after world.run drains the scheduler, and several tests assert both
 * before and after that call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "menu_bar_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using Field = MenuBarDeviceInfoField;
using Mode = MenuBarDeviceDisplayMode;

// Metrics from a driver that reports the mouse as disconnected, with every other value left empty.
MouseDriverMetrics away() {
  MouseDriverMetrics metrics;
  metrics.isConnected = false;
  return metrics;
}

// Titles join a menu-bar mouse's visible facts with a separator and separate mice with two spaces.
// Values not yet read show a placeholder, and a disconnected mouse shows Offline after its name
// when the name is visible. A mouse whose connection state is still unknown is treated as
// connected; menu and hidden mice add nothing.
TEST(MenuBarTitles, ShowTheVisibleFactsOfTheStatusBarMice) {
  struct Case {
    const char* what;
    std::vector<MenuMouse> mice;
    std::string expected;
  };
  const Case cases[] = {
      {"no mice", {}, ""},
      {"one with every fact",
       {{"Pro", Mode::menuBar, {}, readout(57, 1600, 1000)}},
       "Pro \u00B7 57% \u00B7 1600 DPI \u00B7 1000 Hz"},
      {"nothing read yet",
       {{"Pro", Mode::menuBar, {}, readout({}, {}, {})}},
       "Pro \u00B7 \u2013% \u00B7 \u2013 DPI \u00B7 \u2013 Hz"},
      {"no battery read-out",
       {{"Pro", Mode::menuBar, {Field::name}, readout({}, 800, 125)}},
       "\u2013% \u00B7 800 DPI \u00B7 125 Hz"},
      {"away, name hidden", {{"Pro", Mode::menuBar, {Field::name}, away()}}, "Offline"},
      {"away, name shown",
       {{"Pro", Mode::menuBar, {Field::battery}, away()}},
       "Pro \u00B7 Offline"},
      {"connection unknown counts as connected",
       {{"Wireless Pro", Mode::menuBar, {Field::dpi}, MouseDriverMetrics{}, true}},
       "Wireless Pro \u00B7 \u2013% \u00B7 \u2013 Hz"},
      {"every fact hidden adds nothing",
       {{"Pro",
         Mode::menuBar,
         {Field::name, Field::battery, Field::dpi, Field::pollingRate},
         readout(57, 1600, 1000)}},
       ""},
      {"menu and hidden mice stay out",
       {{"Menu", Mode::menu, {}, readout(1, 2, 3)}, {"Off", Mode::hidden, {}, readout(1, 2, 3)}},
       ""},
      {"two mice, two spaces apart",
       {{"Arc", Mode::menuBar, {}, readout(57, 1600, 1000)}, {"Zed", Mode::menuBar, {}, away()}},
       "Arc \u00B7 57% \u00B7 1600 DPI \u00B7 1000 Hz  Zed \u00B7 Offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuBarWorld world;
    world.start(c.mice);
    // The manager's own title and the status item's title must agree, and the tooltip stays the
    // same whatever the mice show.
    EXPECT_EQ(world.manager->directDeviceTitles(), c.expected);
    EXPECT_EQ(world.item().title(), c.expected);
    EXPECT_EQ(world.item().toolTip(), "Clikora");
  }
}

TEST(MenuBarIcon, IsActiveOnlyWhileRunningWithThePermission) {
  struct Case {
    bool activated;
    bool trusted;
    bool active;
  };
  const Case cases[] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "activated " << c.activated << " trusted " << c.trusted);
    MenuBarWorld world(c.trusted);
    // A stored "isActivated" holds until the interceptor is restarted half a second in.
    world.devices.defaults.setBool(AppState::isActivatedKey, c.activated);
    world.start();
    // Checking that the stored value held ensures the icon result comes from this combination and
    // not from a changed activation.
    ASSERT_EQ(*world.state->isActivated, c.activated);
    ASSERT_FALSE(world.item().icons().empty());
    // icons() keeps every icon set; back() is the current one, active only for activated and
    // trusted together.
    EXPECT_EQ(world.item().icons().back(), platform::StatusIcon{c.active});
  }
}

TEST(MenuBarIcon, FollowsTheInterceptorAsFeaturesChange) {
  MenuBarWorld world;
  world.start();
  EXPECT_EQ(world.item().icons().back(), platform::StatusIcon{false});
  // Turning a feature on starts the interceptor, and the icon follows after run; turning the last
  // one off makes it inactive again.
  world.state->smoothScrollEnabled = true;  // starts the interceptor
  world.run();
  EXPECT_EQ(world.item().icons().back(), platform::StatusIcon{true});
  world.state->smoothScrollEnabled = false;
  world.run();
  EXPECT_EQ(world.item().icons().back(), platform::StatusIcon{false});
}

TEST(MenuBarItem, ExistsOnceWhileTheSettingIsOnAndLeavesWithIt) {
  MenuBarWorld world;
  world.start();
  ASSERT_EQ(world.statusBar.items().size(), 1U);
  world.state->showMenuBarIcon = true;
  // Setting the same value twice must not create a second item: itemsMade stays 1.
  world.state->showMenuBarIcon = true;
  world.run();
  EXPECT_EQ(world.statusBar.items().size(), 1U);
  EXPECT_EQ(world.statusBar.itemsMade(), 1);

  // Opening first checks that removing the item also clears the open-menu state.
  world.item().open();
  EXPECT_TRUE(world.manager->isMenuOpen());
  world.state->showMenuBarIcon = false;
  EXPECT_EQ(world.statusBar.items().size(), 1U);  // not inside the setter
  world.run();
  EXPECT_TRUE(world.statusBar.items().empty());
  EXPECT_EQ(world.manager->statusItem(), nullptr);
  EXPECT_FALSE(world.manager->isMenuOpen());

  world.state->showMenuBarIcon = true;
  world.run();
  EXPECT_EQ(world.statusBar.items().size(), 1U);
  // Turning the setting back on makes a new item, so itemsMade counts 2.
  EXPECT_EQ(world.statusBar.itemsMade(), 2);
  EXPECT_FALSE(world.item().menu().entries.empty());  // a fresh item gets its menu at once
}

TEST(MenuBarItem, IsShownFromTheStartOnlyWhenTheSettingIsOn) {
  MenuBarWorld world;
  MouseProfile quiet{Uuid::random(), "Quiet", std::nullopt, MouseProfileSettings::defaults()};
  // A stored active profile with the icon turned off means the manager never makes an item at
  // start.
  quiet.settings.showMenuBarIcon = false;
  ASSERT_TRUE(SettingsStore::storeMouseProfiles(world.devices.defaults, {quiet}));
  world.devices.defaults.setString("activeMouseProfileID", quiet.id.toString());
  world.start();
  EXPECT_TRUE(world.statusBar.items().empty());
  EXPECT_EQ(world.statusBar.itemsMade(), 0);

  // Destroying the manager takes its item along.
  world.state->showMenuBarIcon = true;
  world.run();
  ASSERT_EQ(world.statusBar.items().size(), 1U);
  // Resetting the world's manager pointer removes its item synchronously, without a run.
  world.manager.reset();
  EXPECT_TRUE(world.statusBar.items().empty());
}

// The notice is given when no item exists or no host shows it; calling mainWindowDidClose twice
// proves it is given at most once.
TEST(MenuBarItem, AClosedWindowWithoutATrayTellsOnceHowToGetBack) {
  struct Case {
    const char* what;
    bool iconShown;  // the setting
    bool trayRuns;   // a tray host shows the item
    std::size_t notices;
  };
  const Case cases[] = {
      {"a tray shows the item", true, true, 0},
      {"no tray runs", true, false, 1},
      {"the icon is hidden", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuBarWorld world;
    world.start();
    world.state->showMenuBarIcon = c.iconShown;
    world.run();
    // setShownByHost sets whether a tray host displays the item; this applies only when an item
    // exists.
    if (c.iconShown) world.item().setShownByHost(c.trayRuns);
    world.manager->mainWindowDidClose();
    world.manager->mainWindowDidClose();
    const auto& notices = world.application.notices();
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices > 0) {
      // Only key phrases of the notice are checked, not its whole text.
      EXPECT_NE(notices[0].find("Clikora is still running"), std::string::npos);
      EXPECT_NE(notices[0].find("launch Clikora again"), std::string::npos);
    }
  }
}

// Only menu-bar mice with at least one visible fact are read live, and menu mice join while the
// menu is open.
TEST(MenuBarLiveSet, ReadsStatusBarMiceWhileShownAndMenuMiceWhileOpen) {
  MenuBarWorld world;
  world.start({{"Bar", Mode::menuBar, {}, readout(50, 800, 500)},
               {"Menu", Mode::menu, {}, readout(60, 1600, 1000)},
               {"Blank",
                Mode::menuBar,
                {Field::name, Field::battery, Field::dpi, Field::pollingRate},
                readout(1, 1, 1)},
               {"Hidden", Mode::hidden, {}, readout(1, 1, 1)}});
  const auto& live = world.devices.manager->menuBarUpdateDeviceIDs();
  const std::string& bar = world.ids[0];
  const std::string& menu = world.ids[1];
  // Blank hides every fact and Hidden is hidden, so only Bar is live before the menu opens.
  EXPECT_EQ(live, std::set<std::string>{bar});

  world.item().open();
  EXPECT_EQ(live, (std::set<std::string>{bar, menu}));
  // Two seconds lets the menu mouse's driver be polled at least once.
  world.devices.scheduler.advance(2s);
  EXPECT_FALSE(world.drivers[1]->reads().empty());

  world.item().close();
  EXPECT_EQ(live, (std::set<std::string>{bar, menu}));  // dropped on the next turn
  world.run();
  EXPECT_EQ(live, std::set<std::string>{bar});
  const auto menuReads = world.drivers[1]->reads().size();
  // Over three seconds after the close the menu mouse gets no new reads, while Bar has been read
  // at least three times in all.
  world.devices.scheduler.advance(3s);
  EXPECT_EQ(world.drivers[1]->reads().size(), menuReads);
  EXPECT_GE(world.drivers[0]->reads().size(), 3U);

  // Removing the item empties the live set; Blank and Hidden were never read at any point.
  world.state->showMenuBarIcon = false;
  world.run();
  EXPECT_TRUE(live.empty());
  world.devices.scheduler.advance(2s);
  EXPECT_TRUE(world.drivers[2]->reads().empty());
  EXPECT_TRUE(world.drivers[3]->reads().empty());
}

}  // namespace
}  // namespace clikora::testing
