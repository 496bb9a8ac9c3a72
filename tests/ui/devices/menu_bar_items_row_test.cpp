// The "Menu bar items" row of the device card and its popover.
#include "ui/devices/menu_bar_items_row.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "devices_page_fixture.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/plain_button.hpp"

namespace clikora::testing {
namespace {

// Two mice with distinct ids and default answers; SetUp declares, plugs and adds both.
const TestMouse kAlpha{"Alpha", 0x0A01, answering({}), std::nullopt};
const TestMouse kBeta{"Beta", 0x0B01, answering({}), std::nullopt};

class MenuBarItemsRow : public DevicesPageTest {
 protected:
  // Both mice are added, and the card shows Alpha, the mouse whose id the popover later reports.
  // Menu mode is set so the items row is present.
  void SetUp() override {
    declare(kAlpha);
    declare(kBeta);
    plug(kAlpha);
    plug(kBeta);
    showDevicesPage();
    add("Alpha");
    add("Beta");
    setMode(MenuBarDeviceDisplayMode::menu);
  }
  // The entry is found by its data text, not its position. activated is emitted by hand because
  // setCurrentIndex alone emits only currentIndexChanged, while activated normally follows user
  // interaction.
  void setMode(MenuBarDeviceDisplayMode mode) {
    QComboBox* picker = card()->statusPicker();
    const int index = picker->findData(ui::deviceText(toString(mode)));
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    harness.run();
  }
  ui::MenuBarItemsRow* row() const { return card()->menuBarItemsRow(); }
  std::string summary() const { return row()->summaryLabel()->text().toStdString(); }
  void openPopover() {
    click(row()->summaryButton());
    harness.run();
  }
  void toggle(MenuBarDeviceInfoField field) {
    // The boxes are indexed by the field's enum value, so they follow field order. The click lands
    // 6 px from the left, on the indicator, at mid-height.
    QCheckBox* box = row()->popover()->checkBoxes()[static_cast<std::size_t>(field)];
    click(box, QPoint(6, box->height() / 2));
    harness.run();
  }
  std::optional<std::string> popoverID() const {
    return harness.view->state().menuBarInfoPopoverDeviceID;
  }
};

// With every box checked the summary reads "All". Unchecking the name leaves "Battery, DPI,
// Polling rate", and unchecking the rest gives "None". Fields checked again in any order are
// listed in field order.
TEST_F(MenuBarItemsRow, TheSummaryNamesTheShownFactsInTheirOwnOrder) {
  EXPECT_EQ(summary(), "All");
  openPopover();
  ASSERT_TRUE(row()->popover()->isVisible());
  EXPECT_EQ(row()->popover()->width(), 210);
  EXPECT_EQ(row()->popover()->titleLabel()->text().toStdString(), "Show in device menu");
  for (QCheckBox* box : row()->popover()->checkBoxes()) EXPECT_TRUE(box->isChecked());

  toggle(MenuBarDeviceInfoField::name);
  EXPECT_EQ(summary(), "Battery, DPI, Polling rate");
  EXPECT_TRUE(row()->popover()->isVisible()) << "the popover stays open while toggling";
  EXPECT_EQ(popoverID(), idOf("Alpha"));

  for (const auto field : {MenuBarDeviceInfoField::pollingRate, MenuBarDeviceInfoField::battery,
                           MenuBarDeviceInfoField::dpi})
    toggle(field);
  EXPECT_EQ(summary(), "None");
  toggle(MenuBarDeviceInfoField::dpi);
  EXPECT_EQ(summary(), "DPI");
  // Clicked in reverse order, listed in field order.
  toggle(MenuBarDeviceInfoField::pollingRate);
  toggle(MenuBarDeviceInfoField::name);
  EXPECT_EQ(summary(), "Device name, DPI, Polling rate");
  EXPECT_FALSE(
      harness.devices->isMenuBarInfoFieldVisible(MenuBarDeviceInfoField::battery, idOf("Alpha")));
}

// Switching to menu-bar mode keeps the popover open but retitles it. Hidden mode closes it and
// clears the stored id, as do selecting another mouse and removing the mouse.
TEST_F(MenuBarItemsRow, ThePopoverClosesWhenItsRowGoes) {
  openPopover();
  setMode(MenuBarDeviceDisplayMode::menuBar);
  EXPECT_TRUE(row()->popover()->isVisible());
  EXPECT_EQ(row()->popover()->titleLabel()->text().toStdString(), "Show in menu bar");

  setMode(MenuBarDeviceDisplayMode::hidden);
  EXPECT_FALSE(row()->popover()->isVisible());
  EXPECT_EQ(popoverID(), std::nullopt) << "hidden mode";

  setMode(MenuBarDeviceDisplayMode::menu);
  openPopover();
  harness.view->setSelectedDeviceID(idOf("Beta"));
  harness.run();
  EXPECT_EQ(popoverID(), std::nullopt) << "another mouse shown";

  harness.view->setSelectedDeviceID(idOf("Alpha"));
  harness.run();
  openPopover();
  ASSERT_EQ(popoverID(), idOf("Alpha"));
  // The remove action is found by its object name and triggered directly.
  findNamed<QAction>(*card(), "devices.card.remove")->trigger();
  harness.run();
  EXPECT_EQ(popoverID(), std::nullopt) << "mouse removed";
  EXPECT_EQ(harness.root().findChildren<ui::MenuBarItemsPopover*>().size(), 1)
      << "only the shown mouse's popover is left";
}

}  // namespace
}  // namespace clikora::testing
