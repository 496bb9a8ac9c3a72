// The device card over the real device manager and simulated mice: connection
// states, the status-menu mode, Remove, the data rows and the technical details.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "app/app_state.hpp"
#include "devices_page_fixture.hpp"
#include "ui/devices/device_card_header.hpp"
#include "ui/devices/device_data_rows.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"
#include "ui/devices/menu_bar_items_row.hpp"
#include "ui/devices/plain_button.hpp"
#include "ui/devices/technical_details.hpp"
#include "ui/devices/themed_symbol.hpp"

namespace clikora::testing {
namespace {

// Builds driver answers carrying only a connection state and an optional battery charge; all other
// metrics keep their defaults.
MouseDriverMetrics facts(std::optional<bool> connected, std::optional<std::int64_t> battery = {}) {
  MouseDriverMetrics metrics;
  metrics.isConnected = connected;
  metrics.batteryPercent = battery;
  return metrics;
}

// Device-card tests over the real devices page, each driving one or two simulated mice.
class DeviceCard : public DevicesPageTest {
 protected:
  // Shows the page with the one mouse added and read.
  ui::DeviceCard& showWith(const TestMouse& mouse) {
    // Order matters: the mouse is declared, plugged in and the page shown before it is added by
    // name, which returns the card of that mouse.
    declare(mouse);
    plug(mouse);
    showDevicesPage();
    add(mouse.name);
    return *card();
  }
  // The text of the header's connection-state label.
  std::string state() const { return card()->header()->stateLabel()->text().toStdString(); }
  // Picks a menu-bar mode in the card's status picker the way a user does. The item is found by
  // its data, and activated is emitted by hand because setCurrentIndex alone does not emit it.
  void chooseMode(MenuBarDeviceDisplayMode mode) {
    QComboBox* picker = card()->statusPicker();
    const int index = picker->findData(ui::deviceText(toString(mode)));
    ASSERT_GE(index, 0);
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    harness.run();
  }
};

struct ConnectionCase {
  const char* name;
  std::optional<bool> connected;
  const char* state;
  bool dataShown;
};

class DeviceCardConnection : public DeviceCard,
                             public ::testing::WithParamInterface<ConnectionCase> {};

// A connected or unknown state keeps the data rows and technical details visible. Only a mouse
// known to be away swaps them for the placeholder, and the status picker stays visible in all
// three states.
TEST_P(DeviceCardConnection, ShowsTheStateAndHidesTheDataOfAMouseThatIsAway) {
  const ConnectionCase& c = GetParam();
  auto driver = answering(facts(c.connected));
  // The state stays open only behind a receiver whose driver has not said.
  driver.reportsConnectionState = true;
  ui::DeviceCard& shown =
      showWith({std::string(c.name) + " Wireless Receiver", 0x0C01, driver, std::nullopt});
  EXPECT_EQ(state(), c.state);
  EXPECT_EQ(shown.header()->connectionLabel()->text().toStdString(), "2.4 GHz");
  EXPECT_EQ(shown.dataRows()->isVisible(), c.dataShown);
  EXPECT_EQ(shown.technicalDetails()->isVisible(), c.dataShown);
  EXPECT_EQ(shown.disconnectedPlaceholder()->isVisible(), !c.dataShown);
  EXPECT_TRUE(shown.statusPicker()->isVisible()) << "the mode can be set for an away mouse";
}

// Each instance is named after its case, for example States/DeviceCardConnection.Show…/Away.
INSTANTIATE_TEST_SUITE_P(States, DeviceCardConnection,
                         ::testing::Values(ConnectionCase{"Connected", true, "Connected", true},
                                           ConnectionCase{"Unknown", std::nullopt, "Checking\u2026",
                                                          true},
                                           ConnectionCase{"Away", false, "Disconnected", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// With the menu-bar icon off, choosing Menu turns the icon on and shows the card's menu-bar row.
// Choosing Hidden then hides the row but leaves the icon on.
TEST_F(DeviceCard, ChoosingAStatusMenuModeTurnsTheStatusItemOnAndHiddenLeavesItOn) {
  showWith({"Alpha", 0x0A01, answering(facts(true)), std::nullopt});
  harness.appState->showMenuBarIcon = false;
  harness.run();
  const std::string id = idOf("Alpha");
  EXPECT_FALSE(card()->menuBarItemsRow()->isVisible());

  chooseMode(MenuBarDeviceDisplayMode::menu);
  EXPECT_EQ(harness.devices->menuBarDisplayMode(id), MenuBarDeviceDisplayMode::menu);
  EXPECT_TRUE(*harness.appState->showMenuBarIcon);
  EXPECT_TRUE(card()->menuBarItemsRow()->isVisible());

  chooseMode(MenuBarDeviceDisplayMode::hidden);
  EXPECT_EQ(harness.devices->menuBarDisplayMode(id), MenuBarDeviceDisplayMode::hidden);
  EXPECT_TRUE(*harness.appState->showMenuBarIcon) << "Hidden does not turn the item off";
  EXPECT_FALSE(card()->menuBarItemsRow()->isVisible());
}

// Removing a mouse clears the stored selection only when that selection names the removed mouse.
// Removing the last mouse also removes the card and shows the empty state.
TEST_F(DeviceCard, RemoveClearsTheStoredChoiceOnlyWhenItNamesTheRemovedMouse) {
  const TestMouse alpha{"Alpha", 0x0A01, answering(facts(true)), std::nullopt};
  const TestMouse beta{"Beta", 0x0B01, answering(facts(true)), std::nullopt};
  declare(alpha);
  declare(beta);
  plug(alpha);
  plug(beta);
  showDevicesPage();
  add("Alpha");
  add("Beta");
  // A stored choice whose mouse is not listed: the page shows the first mouse.
  harness.view->setSelectedDeviceID(std::string("elsewhere"));
  harness.run();
  ASSERT_EQ(card()->deviceID(), idOf("Alpha"));

  // The Remove action is found by object name and triggered directly, without opening a menu.
  findNamed<QAction>(*card(), "devices.card.remove")->trigger();
  harness.run();
  // The stored choice named a different mouse, so it survives the removal, and the card moves on
  // to Beta.
  EXPECT_EQ(harness.view->selectedDeviceID(), "elsewhere");
  EXPECT_FALSE(harness.devices->managedDeviceIDs->contains(idOf("Alpha")));
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->deviceID(), idOf("Beta"));

  harness.view->setSelectedDeviceID(idOf("Beta"));
  harness.run();
  findNamed<QAction>(*card(), "devices.card.remove")->trigger();
  harness.run();
  EXPECT_EQ(harness.view->selectedDeviceID(), std::nullopt);
  EXPECT_EQ(card(), nullptr);
  EXPECT_TRUE(findNamed(page(), "devices.empty")->isVisible());
}

struct BatteryCase {
  std::optional<std::int64_t> percent;
  const char* icon;
  const char* text;
  bool red;
};

// Bands taken from the cases: 0 shows battery.0, 1 to 25 battery.25, 26 to 50 battery.50, 51 to 75
// battery.75 and 76 to 100 battery.100. Charges of 0 through 20 are low. Missing, negative or
// over-100 values read "Not reported", with battery.0 and not low.
TEST(DeviceDataRows, BatteryReadsItsBandAndIsRedAtTwentyOrLess) {
  for (const BatteryCase c : {
           BatteryCase{std::nullopt, "battery.0", "Not reported", false},
           BatteryCase{-5, "battery.0", "Not reported", false},
           BatteryCase{0, "battery.0", "0%", true},
           BatteryCase{20, "battery.25", "20%", true},
           BatteryCase{21, "battery.25", "21%", false},
           BatteryCase{25, "battery.25", "25%", false},
           BatteryCase{26, "battery.50", "26%", false},
           BatteryCase{75, "battery.75", "75%", false},
           BatteryCase{76, "battery.100", "76%", false},
           BatteryCase{100, "battery.100", "100%", false},
           BatteryCase{101, "battery.0", "Not reported", false},
       }) {
    // A missing charge is traced as -999 so the trace always carries a number.
    SCOPED_TRACE(c.percent.value_or(-999));
    const ui::BatteryReadout readout = ui::batteryReadout(c.percent);
    EXPECT_EQ(readout.icon, c.icon);
    EXPECT_EQ(readout.text.toStdString(), c.text);
    EXPECT_EQ(readout.low, c.red);
  }
}

// A count of zero or below reads "Not reported"; any positive count is shown as it is.
TEST(DeviceDataRows, ButtonsReadNotReportedForNoCount) {
  EXPECT_EQ(ui::buttonCountText(0).toStdString(), "Not reported");
  EXPECT_EQ(ui::buttonCountText(-1).toStdString(), "Not reported");
  EXPECT_EQ(ui::buttonCountText(1).toStdString(), "1");
}

// A charge of 15 is shown in the low colour. After the driver reports 80 and a second of simulated
// time passes, the value updates and its colour returns to the rows' normal text colour.
TEST_F(DeviceCard, TheBatteryRowShowsTheLiveChargeInRedWhenLow) {
  ui::DeviceCard& shown = showWith({"Alpha", 0x0A01, answering(facts(true, 15)), std::nullopt});
  ui::DeviceDataRows* rows = shown.dataRows();
  EXPECT_EQ(rows->batteryValue()->text().toStdString(), "15%");
  EXPECT_EQ(rows->batteryRow()->iconView()->symbol(), "battery.25");
  EXPECT_EQ(rows->batteryValue()->palette().color(QPalette::WindowText), QColor(0xFF, 0x3B, 0x30));

  // Looks up the running driver by the mouse's name and product; the answers and model name are
  // left empty because lookup does not compare them.
  driverOf({"Alpha", 0x0A01, {}, {}})->configure([](FakeDriver::Answers& set) {
    set.metrics.batteryPercent = 80;
  });
  // Advancing the fake scheduler by one second, then running events, lets the page read the
  // driver's new answer.
  harness.scheduler.advance(std::chrono::seconds(1));
  harness.run();
  EXPECT_EQ(rows->batteryValue()->text().toStdString(), "80%");
  EXPECT_EQ(rows->batteryValue()->palette().color(QPalette::WindowText),
            rows->palette().color(QPalette::WindowText));
}

// A single zone is enough to show the lighting rows. When the driver later reports an empty zone
// list, the rows hide.
TEST_F(DeviceCard, ShowsTheLightingRowOnlyForAMouseWithZones) {
  MouseLightingZone logo;
  logo.id = 1;
  logo.name = "Logo";
  logo.supportedEffects = {MouseLightingEffect::off, MouseLightingEffect::solid};
  logo.effect = MouseLightingEffect::solid;
  auto metrics = facts(true);
  metrics.lightingZones = std::vector<MouseLightingZone>{logo};
  ui::DeviceCard& shown = showWith({"Alpha", 0x0A01, answering(metrics), std::nullopt});
  EXPECT_TRUE(shown.dataRows()->lightingRows()->isVisible());

  driverOf({"Alpha", 0x0A01, {}, {}})->configure([](FakeDriver::Answers& set) {
    set.metrics.lightingZones = std::vector<MouseLightingZone>{};
  });
  harness.scheduler.advance(std::chrono::seconds(1));
  harness.run();
  EXPECT_FALSE(shown.dataRows()->lightingRows()->isVisible());
}

}  // namespace
}  // namespace clikora::testing
