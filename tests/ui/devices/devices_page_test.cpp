// The Devices page over the real device manager and simulated mice: which mouse
// it shows and names for live reads, the chooser, the card's states and actions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "app/app_state.hpp"
#include "devices_page_fixture.hpp"
#include "ui/devices/device_card_header.hpp"
#include "ui/devices/device_chooser.hpp"
#include "ui/devices/device_data_rows.hpp"
#include "ui/devices/menu_bar_items_row.hpp"
#include "ui/devices/technical_details.hpp"
#include "ui/widgets/settings_card.hpp"

namespace clikora::testing {
namespace {

// Two mice with distinct product ids, so declare() gives each its own catalog row and its own
// location (the product id shifted left by eight), and each gets a separate fake driver that reads
// default facts.
const TestMouse kAlpha{"Alpha", 0x0A01, answering({}), std::nullopt};
const TestMouse kBeta{"Beta", 0x0B01, answering({}), std::nullopt};

// Adds lookups into the page's chooser and card, and a probe of which drivers read live.
class DevicesPage : public DevicesPageTest {
 protected:
  ui::DeviceChooser* chooser() const {
    return page().window()->findChild<ui::DeviceChooser*>("devices.chooser");
  }
  // Reads the card header's name label; card() must not be null, so call this only once a mouse is
  // managed.
  std::string shownName() const { return card()->header()->nameLabel()->text().toStdString(); }
  // Lists the chooser's menu entries in order, appending " *" to each entry whose action carries
  // an icon, which the tests take as the check on the shown mouse.
  std::vector<std::string> menuItems() const {
    std::vector<std::string> items;
    for (QAction* action : chooser()->chooserMenu()->actions())
      items.push_back(action->text().toStdString() + (action->icon().isNull() ? "" : " *"));
    return items;
  }
  // Triggers the menu action at the index as a click would, then runs the harness so the choice
  // reaches the view; an index out of range throws from at().
  void choose(int index) {
    chooser()->chooserMenu()->actions().at(index)->trigger();
    harness.run();
  }
  // The mice whose drivers read live facts during one more second.
  std::vector<std::string> readLive(std::initializer_list<TestMouse> mice) {
    // Counts each mouse's reads before advancing one second of virtual time; a mouse counts as
    // read live when its driver's read count grew. Every mouse passed must already have a built
    // driver, since driverOf() is dereferenced.
    std::map<std::string, std::size_t> before;
    for (const auto& mouse : mice) before[mouse.name] = driverOf(mouse)->reads().size();
    harness.scheduler.advance(std::chrono::seconds(1));
    harness.run();
    std::vector<std::string> read;
    for (const auto& mouse : mice)
      if (driverOf(mouse)->reads().size() > before[mouse.name]) read.push_back(mouse.name);
    return read;
  }
};

// Alpha is declared and plugged but never added, so no mouse is managed and the page stays empty.
TEST_F(DevicesPage, WithoutManagedMiceShowsTheEmptyStateAndOnlyThePlusButton) {
  declare(kAlpha);
  plug(kAlpha);
  showDevicesPage();
  auto* empty = findNamed<ui::SettingsCard>(page(), "devices.empty");
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(card(), nullptr);
  EXPECT_FALSE(chooser()->isVisible());
  EXPECT_TRUE(findNamed(*page().window(), "devices.add")->isVisible());
  EXPECT_TRUE(readLive({kAlpha}).empty()) << "no managed mouse: nothing is read live";
}

TEST_F(DevicesPage, TheChooserAppearsWithTwoMiceAndItsCheckFollowsTheShownMouse) {
  declare(kAlpha);
  declare(kBeta);
  plug(kAlpha);
  plug(kBeta);
  showDevicesPage();
  add("Alpha");
  EXPECT_FALSE(chooser()->isVisible()) << "one mouse: no choice";
  EXPECT_EQ(shownName(), "Alpha");
  add("Beta");
  ASSERT_TRUE(chooser()->isVisible());
  EXPECT_EQ(chooser()->width(), ui::DeviceChooser::fixedWidth);
  EXPECT_EQ(menuItems(), (std::vector<std::string>{"Alpha *", "Beta"}));
  // With two managed mice and no choice made, the first mouse shows as a fallback while the stored
  // selection stays empty.
  EXPECT_EQ(harness.view->selectedDeviceID(), std::nullopt) << "the fallback is not stored";

  choose(1);
  EXPECT_EQ(harness.view->selectedDeviceID(), idOf("Beta"));
  EXPECT_EQ(shownName(), "Beta");
  EXPECT_EQ(chooser()->shownName().toStdString(), "Beta");
  EXPECT_EQ(menuItems(), (std::vector<std::string>{"Alpha", "Beta *"}));
}

TEST_F(DevicesPage, TheShownMouseIsTheOneReadLiveThroughChoiceRemovalUnplugAndReturn) {
  declare(kAlpha);
  declare(kBeta);
  plug(kAlpha);
  auto beta = plug(kBeta);
  showDevicesPage();
  add("Alpha");
  add("Beta");
  EXPECT_EQ(readLive({kAlpha, kBeta}), std::vector<std::string>{"Alpha"}) << "on appear";

  choose(1);
  EXPECT_EQ(readLive({kAlpha, kBeta}), std::vector<std::string>{"Beta"}) << "after choosing";

  // Taken before unplugging, since idOf() throws once Beta is no longer listed.
  const std::string betaID = idOf("Beta");
  harness.hid.disconnect(beta);
  harness.run();
  EXPECT_EQ(shownName(), "Alpha") << "the stored mouse is gone: the first one shows";
  EXPECT_EQ(harness.view->selectedDeviceID(), betaID) << "the stored choice is kept";
  EXPECT_EQ(readLive({kAlpha}), std::vector<std::string>{"Alpha"}) << "after unplugging";

  plug(kBeta);
  EXPECT_EQ(shownName(), "Beta") << "the stored mouse is shown again when it returns";
  EXPECT_EQ(readLive({kAlpha, kBeta}), std::vector<std::string>{"Beta"}) << "after re-plugging";

  // Leaving the Devices page must stop every live read, even for the stored mouse.
  harness.view->setSelectedSection(ui::MainSection::about);
  harness.run();
  EXPECT_TRUE(readLive({kAlpha, kBeta}).empty()) << "after leaving the page";
}

}  // namespace
}  // namespace clikora::testing
