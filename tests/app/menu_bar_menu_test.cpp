/*
 * Tests the status item's menu: device rows for menu mice, the Profile submenu, the feature
 * toggles, and the settings and quit commands, in that order. Helpers build expected outlines from
 * fixed parts and store profiles in the defaults before start, so the model loads them. Several
 * tests open the menu and then change the model or the devices. They check that entries update in
 * place with the same entry identities, because a host may never report that the menu closed.
 * Table cases cover battery ranges and profile-title trimming, and one test checks that an action
 * outliving the manager does nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_bar_fixture.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;

using Field = MenuBarDeviceInfoField;
using Mode = MenuBarDeviceDisplayMode;
using platform::KeyboardShortcut;
using platform::StatusMenuEntryKind;
using platform::StatusMenuImage;
using Outline = std::vector<std::string>;

// Titles of the feature toggles in menu order; each must be a toggle entry.
const Outline kSwitches = {"Click debounce", "Zoom with Wheel", "Smooth Scroll",
                           "Horizontal Scroll", "Safari Navigation"};

// Flattens outline pieces in order, so expected menus can be written as head, switches and tail.
Outline concat(std::initializer_list<Outline> parts) {
  Outline all;
  for (const Outline& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Fixed end of every menu; "-" in an outline stands for a separator.
const Outline kTail = {"-", "Open Settings...", "-", "Quit"};

// Each profile gets a fresh random id and default settings; leaving out the icon selects the
// default image.
MouseProfile profile(std::string name, std::optional<std::string> icon = std::nullopt) {
  return MouseProfile{Uuid::random(), std::move(name), std::move(icon),
                      MouseProfileSettings::defaults()};
}

// Writes the profiles and the active id before world.start so the model reads them when it is
// made; a failed ASSERT here returns only from this helper, not from the test.
void storeProfiles(MenuBarWorld& world, const std::vector<MouseProfile>& profiles,
                   const Uuid& active) {
  ASSERT_TRUE(SettingsStore::storeMouseProfiles(world.devices.defaults, profiles));
  world.devices.defaults.setString("activeMouseProfileID", active.toString());
}

// Only menu mice get rows, placed ahead of a tagged separator, followed by Profile and its
// untagged separator, the switches and the tail.
TEST(MenuBarMenu, ListsRowsProfilesSwitchesAndCommandsInOrder) {
  MenuBarWorld world;
  world.start({{"Alpha", Mode::menu, {Field::dpi}, readout(57, 1600, 1000)},
               {"Bar", Mode::menuBar, {}, readout(1, 1, 1)},
               {"Gamma", Mode::menu, {}, readout(9, 400, 125)}});
  const auto& item = world.item();
  EXPECT_EQ(
      item.outline(),
      concat(
          {{"row:" + world.ids[0], "row:" + world.ids[2], "-", "Profile", "-"}, kSwitches, kTail}));
  const auto& entries = item.menu().entries;
  // Tags mark the device entries: the row and the separator after the rows carry device tags,
  // while the separator after Profile at index 4 has none.
  EXPECT_EQ(entries[0].tag, MenuBarManager::deviceMenuItemTag);
  EXPECT_EQ(entries[2].tag, MenuBarManager::deviceMenuSeparatorTag);
  EXPECT_EQ(entries[4].tag, 0);  // the separator after the profiles is not a device one
  EXPECT_FALSE(entries[0].enabled);
  // Before the menu opens nothing is read, so all three values are empty even though the driver
  // has them.
  EXPECT_EQ(entries[0].device,
            (platform::StatusMenuDeviceReadout{"Alpha", std::nullopt, std::nullopt, std::nullopt,
                                               true, true, false, true, true}))
      << "menu mice are read only while the menu is open";
  world.item().open();
  world.run();
  // After opening, battery and polling rate are read but dpi stays empty because Alpha hides that
  // field.
  EXPECT_EQ(world.rows()[0]->device,
            (platform::StatusMenuDeviceReadout{"Alpha", 57, std::nullopt, 1000, true, true, false,
                                               true, true}))
      << "only the shown facts are read";
  EXPECT_EQ(world.entry("Open Settings...").shortcut, KeyboardShortcut{','});
  EXPECT_EQ(world.entry("Quit").shortcut, KeyboardShortcut{'q'});
  for (const std::string& title : kSwitches)
    EXPECT_EQ(world.entry(title).kind, StatusMenuEntryKind::toggle) << title;
}

// Hidden mice, and menu mice with every fact hidden, produce no rows, so the row separator is
// absent too.
TEST(MenuBarMenu, LeavesOutTheRowsAndProfilesItHasNoneOf) {
  MenuBarWorld world;
  world.start({{"Hidden", Mode::hidden, {}, readout(1, 1, 1)},
               {"Blank",
                Mode::menu,
                {Field::name, Field::battery, Field::dpi, Field::pollingRate},
                readout(1, 1, 1)}});
  EXPECT_EQ(world.item().outline(), concat({{"Profile", "-"}, kSwitches, kTail}));

  // An empty profile list after start removes Profile and its separator, leaving switches and
  // tail.
  world.state->mouseProfiles = std::vector<MouseProfile>{};
  world.run();
  EXPECT_EQ(world.item().outline(), concat({kSwitches, kTail}));
}

TEST(MenuBarMenu, ProfileSubmenuChecksTheActiveProfileAndCarriesItsId) {
  MenuBarWorld world;
  // The padded name checks that submenu titles are trimmed.
  const MouseProfile home = profile("  Home  ", "cursorarrow");
  const MouseProfile work = profile("Work", "brand_razer");
  const MouseProfile plain = profile("Plain");  // the default icon, "brand_logitech"
  storeProfiles(world, {home, work, plain}, work.id);
  world.start();
  // Registers cursorarrow as an image the item has, so Home's icon resolves to it.
  world.item().addImage({StatusMenuImage::Source::symbol, "cursorarrow"});

  // Changing the active profile after start; the submenu's own image follows the active profile's
  // icon.
  world.state->activeMouseProfileID = home.id;
  world.run();
  const auto& submenu = world.entry("Profile");
  ASSERT_EQ(submenu.kind, StatusMenuEntryKind::submenu);
  ASSERT_EQ(submenu.children.size(), 3U);
  EXPECT_EQ(submenu.image, (StatusMenuImage{StatusMenuImage::Source::symbol, "cursorarrow"}));
  std::vector<std::string> titles;
  std::vector<bool> checks;
  for (const auto& child : submenu.children) {
    titles.push_back(child.title);
    checks.push_back(child.checked);
  }
  EXPECT_EQ(titles, (Outline{"Home", "Work", "Plain"}));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false}));
  // Each child carries its profile's id as text, which is what picking it uses to select that
  // profile.
  EXPECT_EQ(submenu.children[1].representedID, work.id.toString());
  // A brand image the item lacks falls back to the mouse symbol; one it has is used.
  EXPECT_EQ(submenu.children[1].image,
            (StatusMenuImage{StatusMenuImage::Source::symbol, "computermouse"}));
  EXPECT_EQ(submenu.children[2].image,
            (StatusMenuImage{StatusMenuImage::Source::resource, "brand_logitech"}));

  // activate takes the path of titles from the top menu down and returns true when the entry could
  // be picked.
  EXPECT_TRUE(world.item().activate({"Profile", "Work"}));
  world.run();
  EXPECT_EQ(*world.state->activeMouseProfileID, work.id);
  EXPECT_EQ(world.entry("Profile").children[1].checked, true);
}

TEST(MenuBarMenu, UnknownActiveProfileAndUnknownSymbolsShowTheFallbacks) {
  MenuBarWorld world;
  const MouseProfile odd = profile("Odd", "no.such.symbol");
  storeProfiles(world, {odd}, odd.id);
  world.start();
  // An unknown symbol name gives that child no image at all, unlike a missing brand image, which
  // falls back to the mouse symbol.
  EXPECT_EQ(world.entry("Profile").children[0].image, std::nullopt);

  // An id that matches no profile: the mouse symbol and no check mark.
  world.state->activeMouseProfileID.setSilently(Uuid::random());
  world.state->mouseProfiles = world.state->mouseProfiles.get();
  world.run();
  const auto& submenu = world.entry("Profile");
  EXPECT_EQ(submenu.image, (StatusMenuImage{StatusMenuImage::Source::symbol, "computermouse"}));
  ASSERT_EQ(submenu.children.size(), 1U);
  EXPECT_FALSE(submenu.children[0].checked);
}

// Titles are trimmed of whitespace, including the no-break space, become Default when nothing is
// left, and past 30 user-perceived characters are cut to 27 plus three dots.
TEST(MenuBarMenu, ProfileTitlesAreTrimmedAndCutByUserPerceivedCharacters) {
  // A sequence of several code points that counts as one perceived character: 30 of them stay
  // whole.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  // Another multi-code-point sequence perceived as one character; 31 of them are cut to 27.
  const std::string accented = "e\u0301";
  struct Case {
    std::string name;
    std::string title;
  };
  const Case cases[] = {
      {"", "Default"},
      {" \t\n\u00A0", "Default"},
      {"  Gaming \n", "Gaming"},
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(31, 'a'), std::string(27, 'a') + "..."},
      {"  " + std::string(30, 'b') + "  ", std::string(30, 'b')},
      {[&] {
         std::string name;
         for (int index = 0; index < 30; ++index) name += family;
         return name;
       }(),
       [&] {
         std::string name;
         for (int index = 0; index < 30; ++index) name += family;
         return name;
       }()},
      {[&] {
         std::string name;
         for (int index = 0; index < 31; ++index) name += accented;
         return name;
       }(),
       [&] {
         std::string name;
         for (int index = 0; index < 27; ++index) name += accented;
         return name + "...";
       }()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuBarManager::profileMenuTitle(c.name), c.title) << c.name;
}

// A charge outside 0 to 100 is no charge, as on the device card: the text beside
// the icon shows its placeholder and the menu row reads "Not reported".
TEST(MenuBarBattery, AChargeOutsideZeroToHundredIsNotReportedInTitleAndRows) {
  struct Case {
    std::optional<std::int64_t> battery;
    std::string title;  // the battery part of the text beside the icon
    std::string row;    // the row's read-outs
  };
  const Case cases[] = {
      {101, "\u2013%", "Battery: Not reported"},
      {-5, "\u2013%", "Battery: Not reported"},
      {100, "100%", "100%"},
      {0, "0%", "0%"},
      {std::nullopt, "\u2013%", "Battery: Not reported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + " from " + (c.battery ? std::to_string(*c.battery) : "none"));
    // Hiding name, dpi and polling rate leaves battery as the only title part, so the title is
    // just the battery text.
    const std::set<Field> onlyBattery = {Field::name, Field::dpi, Field::pollingRate};
    MenuBarWorld world;
    world.start({{"Bar", Mode::menuBar, onlyBattery, readout(c.battery, 800, 125)},
                 {"Menu", Mode::menu, onlyBattery, readout(c.battery, 800, 125)}});
    world.item().open();  // the menu's mouse is read while the menu is open
    world.devices.scheduler.advance(1s);
    world.run();
    EXPECT_EQ(world.item().title(), c.title);
    ASSERT_EQ(world.rows().size(), 1U);
    EXPECT_EQ(platform::deviceReadoutSummary(world.rows()[0]->device), c.row);
    // The row's stored percent must equal reportedBatteryPercent applied to the raw value, tying
    // rows to the same range rule.
    EXPECT_EQ(reportedBatteryPercent(c.battery), world.rows()[0]->device.batteryPercent);
  }
}

TEST(MenuBarOpenMenu, FollowsEveryChangeInPlaceWithoutWaitingForTheClose) {
  MenuBarWorld world;
  world.start({{"Pro", Mode::menu, {}, readout(57, 1600, 1000)}});
  auto& item = world.item();
  item.open();
  world.run();
  // Snapshots the entry objects so later checks can tell in-place edits from a rebuilt menu.
  const auto identities = item.entryIdentities();

  world.drivers[0]->configure(
      [](FakeDriver::Answers& answers) { answers.metrics.batteryPercent = 42; });
  // One second lets the next poll pick up the new battery value.
  world.devices.scheduler.advance(std::chrono::seconds(1));
  world.run();
  ASSERT_EQ(world.rows().size(), 1U);
  EXPECT_EQ(world.rows()[0]->device.batteryPercent, 42);
  EXPECT_EQ(item.entryIdentities(), identities) << "the row item stays";

  // Some hosts never say the menu closed: a new or renamed profile shows at once.
  world.state->renameActiveMouseProfile("Renamed");
  // The profile returned by addMouseProfile is renamed, so the submenu gains a second child titled
  // Games.
  world.state->renameMouseProfile(world.state->addMouseProfile(), "Games");
  world.run();
  ASSERT_TRUE(item.isOpen());
  const auto& choices = world.entry("Profile").children;
  ASSERT_EQ(choices.size(), 2U);
  EXPECT_EQ(choices[0].title, "Renamed");
  EXPECT_EQ(choices[1].title, "Games");
  EXPECT_EQ(item.entryIdentities(), identities);
}

TEST(MenuBarOpenMenu, CountsAsClosedAfterAQuietTimeWithoutACloseNotice) {
  MenuBarWorld world;
  world.start({{"Menu", Mode::menu, {}, readout(60, 1600, 1000)}});
  const auto& live = world.devices.manager->menuBarUpdateDeviceIDs();
  world.item().open();
  EXPECT_EQ(live, std::set<std::string>{world.ids[0]});

  // Another open notice (a hovered entry) starts the quiet time again.
  world.devices.scheduler.advance(MenuBarManager::openMenuQuietTime - 1s);
  world.item().open();
  world.devices.scheduler.advance(MenuBarManager::openMenuQuietTime - 1s);
  EXPECT_TRUE(world.manager->isMenuOpen());
  EXPECT_EQ(live, std::set<std::string>{world.ids[0]});

  // Two more seconds pass the quiet time since the last open, so the menu counts as closed and its
  // mouse leaves the live set.
  world.devices.scheduler.advance(2s);
  world.run();
  EXPECT_FALSE(world.manager->isMenuOpen());
  EXPECT_TRUE(live.empty()) << "the menu's mouse is no longer read live";
  const auto reads = world.drivers[0]->reads().size();
  // No new reads over five seconds confirms that polling stopped.
  world.devices.scheduler.advance(5s);
  EXPECT_EQ(world.drivers[0]->reads().size(), reads);

  // A close notice that comes after all changes nothing more.
  world.item().close();
  world.run();
  EXPECT_FALSE(world.manager->isMenuOpen());
}

TEST(MenuBarOpenMenu, AddsAndRemovesRowsWithTheirSeparator) {
  MenuBarWorld world;
  // Both mice start hidden, so the open menu has no rows; mode changes then add and remove rows
  // while it stays open.
  world.start({{"Alpha", Mode::hidden, {}, readout(57, 1600, 1000)},
               {"Beta", Mode::hidden, {}, readout(9, 400, 125)}});
  auto& item = world.item();
  const Outline closed = concat({{"Profile", "-"}, kSwitches, kTail});
  ASSERT_EQ(item.outline(), closed);
  item.open();
  // Counts menu replacements so far; adding and removing rows must cause at least one more.
  const int menusSet = item.menusSet();

  // The first row goes to the top, with the tagged separator after it.
  world.devices.manager->setMenuBarDisplayMode(Mode::menu, world.ids[1]);
  world.run();
  EXPECT_EQ(item.outline(), concat({{"row:" + world.ids[1], "-"}, closed}));
  EXPECT_EQ(item.menu().entries[1].tag, MenuBarManager::deviceMenuSeparatorTag);

  // The second row is placed before the first, following device order rather than the order of
  // addition.
  world.devices.manager->setMenuBarDisplayMode(Mode::menu, world.ids[0]);
  world.run();
  EXPECT_EQ(item.outline(), concat({{"row:" + world.ids[0], "row:" + world.ids[1], "-"}, closed}));

  // Both rows leave in one run, and the separator must go with them.
  world.devices.manager->setMenuBarDisplayMode(Mode::hidden, world.ids[0]);
  world.devices.manager->setMenuBarDisplayMode(Mode::menuBar, world.ids[1]);
  world.run();
  EXPECT_EQ(item.outline(), closed) << "the separator goes with the last row";
  EXPECT_GT(item.menusSet(), menusSet);
}

// Picking Smooth Scroll flips the feature; the recorded values show what isActivated is set to
// during the pick, which depends on the permission and on whether other features remain on.
TEST(MenuBarSwitches, TurnFeaturesOnWithTheInterceptorButNeverOff) {
  struct Case {
    const char* what;
    bool trusted;
    bool featureOn;                 // "Smooth Scroll" before the pick
    std::vector<bool> activations;  // what `isActivated` is set to, in order
  };
  const Case cases[] = {
      // Without the permission the model sets it back at once.
      {"on, interceptor stopped", false, false, {true, false}},
      {"off, interceptor stopped", false, true, {}},
      // With it the model starts the interceptor itself: nothing left to set.
      {"on, permission given", true, false, {true}},
      {"off, the last feature", true, true, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuBarWorld world(c.trusted);
    world.start();
    world.state->smoothScrollEnabled = c.featureOn;
    world.run();
    std::vector<bool> activations;
    // subscribed is still false while subscribe runs, so a callback made at once with the current
    // value is not recorded.
    bool subscribed = false;
    auto watch = world.state->isActivated.subscribe([&](bool value) {
      if (subscribed) activations.push_back(value);
    });
    subscribed = true;
    // The path is one title long because the toggles sit in the top menu.
    EXPECT_TRUE(world.item().activate({"Smooth Scroll"}));
    world.run();
    EXPECT_EQ(*world.state->smoothScrollEnabled, !c.featureOn);
    EXPECT_EQ(activations, c.activations);
  }
}

TEST(MenuBarSwitches, FollowTheModelInPlaceWhileTheMenuIsOpen) {
  MenuBarWorld world;
  world.start();
  auto& item = world.item();
  item.open();
  const auto identities = item.entryIdentities();
  for (const std::string& title : kSwitches) EXPECT_FALSE(world.entry(title).checked) << title;

  world.state->safariNavigationEnabled = true;  // as the main window would
  world.state->cmdScrollZoomEnabled = true;
  world.run();
  EXPECT_TRUE(world.entry("Safari Navigation").checked);
  EXPECT_TRUE(world.entry("Zoom with Wheel").checked);
  EXPECT_FALSE(world.entry("Smooth Scroll").checked);
  // Identities are unchanged, so the check marks were edited in place.
  EXPECT_EQ(item.entryIdentities(), identities);

  // Picking a checked toggle turns the feature off, and its check mark follows after run.
  EXPECT_TRUE(item.activate({"Safari Navigation"}));
  world.run();
  EXPECT_FALSE(*world.state->safariNavigationEnabled);
  EXPECT_FALSE(world.entry("Safari Navigation").checked);
}

TEST(MenuBarCommands, OpenSettingsShowsTheWindowAndQuitEndsTheApplication) {
  MenuBarWorld world;
  world.start();
  // Starting from accessory shows that Open Settings, through the window store, restores the
  // regular policy and activates once.
  world.application.setActivationPolicy(platform::ActivationPolicy::accessory);
  EXPECT_TRUE(world.item().activate({"Open Settings..."}));
  world.run();
  EXPECT_EQ(world.application.activationPolicy(), platform::ActivationPolicy::regular);
  EXPECT_EQ(world.application.activations(), std::vector<bool>{true});

  EXPECT_EQ(world.application.terminateCount(), 0);
  EXPECT_TRUE(world.item().activate({"Quit"}));
  // Quit terminates synchronously, with no run needed.
  EXPECT_EQ(world.application.terminateCount(), 1);
  EXPECT_FALSE(world.item().activate({"Profile"})) << "a submenu is opened, not picked";
}

// An entry's action copied out and called after the manager is reset must do nothing, so actions
// never reach a destroyed manager.
TEST(MenuBarCommands, ActionsOutlivingTheManagerDoNothing) {
  MenuBarWorld world;
  world.start();
  auto quit = world.entry("Quit").action;
  world.manager.reset();
  quit(true);
  EXPECT_EQ(world.application.terminateCount(), 0);
}

}  // namespace
}  // namespace clikora::testing
