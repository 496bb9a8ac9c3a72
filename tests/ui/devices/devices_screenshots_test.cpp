// Screenshots of the Devices page, its sheets and its popover, light and dark,
// written to <build>/screenshots/devices_<theme>_<view>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "devices_page_fixture.hpp"
#include "lighting_zone_support.hpp"
#include "platform/qt/qt_theme.hpp"
#include "settings/app_theme.hpp"
#include "ui/devices/add_mouse_sheet.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/menu_bar_items_row.hpp"
#include "ui/devices/plain_button.hpp"
#include "ui/devices/rename_mouse_sheet.hpp"
#include "ui/devices/technical_details.hpp"

namespace clikora::testing {
namespace {

// A connected mouse with battery, DPI, polling rate, five listed resolutions and two lighting
// zones, whose catalog row carries a model name.
TestMouse lightingMouse() {
  MouseDriverMetrics metrics;
  metrics.isConnected = true;
  metrics.batteryPercent = 64;
  metrics.dpi = 1600;
  metrics.pollingRateHz = 1000;
  metrics.dpiOptions = std::vector<std::int64_t>{400, 800, 1600, 3200, 6400};
  metrics.lightingZones = std::vector{
      lightingZone(1, "Logo", MouseLightingEffect::solid, {0, 200, 120}, 80),
      lightingZone(2, "Scroll wheel", MouseLightingEffect::breathing, {0, 200, 120}, 80)};
  return {"Basilisk V3 Pro", 0x00AA, answering(metrics), std::string("Razer Basilisk V3 Pro")};
}

// A mouse whose driver reports its connection state, with `connected` true, false or unknown
// (nullopt); the tests use unknown for the "checking" picture and false for the disconnected ones.
TestMouse receiverMouse(std::optional<bool> connected, const std::string& name,
                        std::int64_t product) {
  MouseDriverMetrics metrics;
  metrics.isConnected = connected;
  auto driver = answering(metrics);
  driver.reportsConnectionState = true;
  return {name, product, driver, std::nullopt};
}

class DevicesScreenshots : public DevicesPageTest, public ::testing::WithParamInterface<AppTheme> {
 protected:
  // The file stem for a view, e.g. "empty" in the dark theme gives "devices_dark_empty".
  std::string shot(const std::string& view) const {
    return std::string("devices_") + (GetParam() == AppTheme::dark ? "dark_" : "light_") + view;
  }
  // Makes the view (after the mice are declared) in the theme. Sheets and pop-ups
  // are windows of their own, so the dark theme goes on the application palette,
  // as the program does.
  void useTheme() {
    // The view is made before the theme is set because appState exists only once it is made; the
    // mice must be declared earlier, as declare() fills the catalog the view is made from.
    harness.make();
    harness.appState->appTheme = GetParam();
    if (GetParam() == AppTheme::dark)
      QApplication::setPalette(platform::appearancePalette(platform::Appearance::dark));
  }
  // Restores the palette captured when the fixture was built, so a dark palette does not carry
  // into later tests in the same application.
  void TearDown() override {
    QApplication::setPalette(applicationPalette);
    DevicesPageTest::TearDown();
  }
  // Captured at construction, before useTheme() can change the application palette.
  const QPalette applicationPalette = QApplication::palette();
  // Selects the status picker's entry whose item data equals the mode's display text, then emits
  // activated by hand, since setCurrentIndex alone does not emit it; if no entry matches, findData
  // gives -1 and the picker is left with no selection.
  void setMode(MenuBarDeviceDisplayMode mode) {
    QComboBox* picker = card()->statusPicker();
    const int index = picker->findData(ui::deviceText(toString(mode)));
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    harness.run();
  }
};

// Neither mouse is added, so the empty state shows; the receiver mouse reports itself
// disconnected.
TEST_P(DevicesScreenshots, EmptyPageAndAddSheet) {
  const TestMouse unplugged{"Viper Mini", 0x0091, answering({}), std::nullopt};
  declare(unplugged);
  plug(unplugged);
  const auto away = receiverMouse(false, "Lightspeed Receiver", 0x0C53);
  declare(away);
  plug(away);
  useTheme();
  showDevicesPage();
  saveScreenshot(harness.root(), shot("empty"));

  click(findNamed(page(), "devices.empty.add"));
  harness.run();
  auto* sheet = harness.root().findChild<ui::AddMouseSheet*>();
  ASSERT_NE(sheet, nullptr);
  saveScreenshot(*sheet, shot("add_sheet"));
}

TEST_P(DevicesScreenshots, ConnectedMouseWithLightingAndDetails) {
  const TestMouse shown = lightingMouse();
  const auto other = receiverMouse(true, "G305 Lightspeed Wireless", 0x4074);
  declare(shown);
  declare(other);
  plug(shown);
  plug(other);
  useTheme();
  showDevicesPage();
  add(shown.name);
  add(other.name);
  // Selected explicitly so the lighting mouse is shown and the selection is stored rather than a
  // fallback.
  harness.view->setSelectedDeviceID(idOf(shown.name));
  harness.run();
  saveScreenshot(harness.root(), shot("connected"));

  // Switches the menu bar mode, expands the technical details, scrolls their rows to the top and
  // enlarges the window so the whole card fits the details picture.
  setMode(MenuBarDeviceDisplayMode::menuBar);
  click(card()->technicalDetails()->header());
  harness.run();
  card()->technicalDetails()->rowsBox()->scroll(0, 0);
  harness.window->widget()->resize(900, 1300);
  harness.run();
  saveScreenshot(harness.root(), shot("details"));

  click(card()->menuBarItemsRow()->summaryButton());
  harness.run();
  ASSERT_TRUE(card()->menuBarItemsRow()->popover()->isVisible());
  saveScreenshot(*card()->menuBarItemsRow()->popover(), shot("popover"));
  // Closed before the rename action so only the sheet is pictured next.
  card()->menuBarItemsRow()->popover()->hide();
  harness.run();

  findNamed<QAction>(*card(), "devices.card.rename")->trigger();
  harness.run();
  auto* rename = harness.root().findChild<ui::RenameMouseSheet*>();
  ASSERT_NE(rename, nullptr);
  saveScreenshot(*rename, shot("rename_sheet"));
}

TEST_P(DevicesScreenshots, UnknownAndDisconnectedMice) {
  const auto checking = receiverMouse(std::nullopt, "MX Anywhere 3 Wireless", 0x4090);
  const auto away = receiverMouse(false, "MX Master 3S Wireless", 0x4082);
  declare(checking);
  declare(away);
  plug(checking);
  plug(away);
  useTheme();
  showDevicesPage();
  add(checking.name);
  add(away.name);
  harness.view->setSelectedDeviceID(idOf(checking.name));
  harness.run();
  saveScreenshot(harness.root(), shot("checking"));
  harness.view->setSelectedDeviceID(idOf(away.name));
  harness.run();
  // The mode is changed on the card of the disconnected mouse, which is now the shown one.
  setMode(MenuBarDeviceDisplayMode::menu);
  saveScreenshot(harness.root(), shot("disconnected"));
}

// Runs every test once per theme, naming the instances Light and Dark.
INSTANTIATE_TEST_SUITE_P(ui_screenshots, DevicesScreenshots,
                         ::testing::Values(AppTheme::light, AppTheme::dark), [](const auto& test) {
                           return std::string(test.param == AppTheme::dark ? "Dark" : "Light");
                         });

}  // namespace
}  // namespace clikora::testing
