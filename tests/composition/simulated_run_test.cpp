// The program as `clikora --simulate` runs it: the composition root makes the
// simulated platform, the bundled catalog, the vendor drivers and the window, and
// the test drives the Devices page as a user would, on the real Qt event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "composition/app_composition.hpp"
#include "platform/qt/qt_window.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "support/report_bytes.hpp"
#include "ui/devices/add_mouse_sheet.hpp"
#include "ui/devices/device_card.hpp"
#include "ui/devices/hardware_controls_fixture.hpp"
#include "ui/devices/integer_picker.hpp"
#include "ui/devices/lighting_controls.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

// Generous: the mice answer at once, but a sanitized build on a loaded machine is slow.
constexpr int kWaitMs = 30000;

constexpr std::int64_t kG502 = 0xC08B;
constexpr std::int64_t kMXMaster = 0xB034;
constexpr std::int64_t kG305 = 0x4074;

class SimulatedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    composition.launch();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window() != nullptr; }, kWaitMs));
    window()->resize(900, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    view()->setSelectedSection(ui::MainSection::devices);
    // Every simulated mouse is listed once the HID devices are read.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return listed(kG502) && listed(kMXMaster) && listed(kG305); }, kWaitMs));
  }

  void TearDown() override { composition.shutDown(); }

  QMainWindow* window() {
    for (const auto& shown : composition.application().windows())
      if (auto qt = std::dynamic_pointer_cast<platform::QtWindow>(shown)) return qt->widget();
    return nullptr;
  }
  ui::ContentView* view() {
    return dynamic_cast<ui::ContentView*>(composition.app().rootView().get());
  }
  MouseDeviceManager& devices() { return *composition.app().mouseDeviceManager(); }
  QWidget& page() { return *view()->page(ui::MainSection::devices); }

  // The listed mouse with the product id.
  std::optional<MouseDevice> listed(std::int64_t productID) {
    for (const auto& device : devices().connectedDevices.get())
      if (device.productID == productID) return device;
    return std::nullopt;
  }

  // Adds the mouse through the Add Mouse sheet, as the user does.
  void addThroughTheSheet(std::int64_t productID) {
    const std::string name = listed(productID)->productName;
    QWidget* add = page().findChild<QWidget*>(QStringLiteral("devices.add"));
    if (add == nullptr || !add->isVisible())
      add = page().findChild<QWidget*>(QStringLiteral("devices.empty.add"));
    click(add);
    auto* sheet = window()->findChild<ui::AddMouseSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*sheet, name) >= 0; }, kWaitMs)) << name;
    sheet->list()->setCurrentRow(rowOf(*sheet, name));
    click(sheet->findChild<QPushButton*>(QStringLiteral("devices.addSheet.add")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return devices().managedDeviceIDs->contains(listed(productID)->id); }, kWaitMs));
  }

  // The sheet's row of the product and its status, or -1.
  static int rowOf(ui::AddMouseSheet& sheet, const std::string& product) {
    QListWidget* list = sheet.list();
    for (int row = 0; row < list->count(); ++row)
      if (list->itemWidget(list->item(row))->findChild<QLabel*>("product")->text().toStdString() ==
          product)
        return row;
    return -1;
  }

  // Shows the mouse in the page's card.
  void showCard(std::int64_t productID) {
    view()->setSelectedDeviceID(listed(productID)->id);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return page().findChild<ui::DeviceCard*>(QStringLiteral("devices.card")); },
        kWaitMs));
  }

  QString text(const char* name) {
    auto* label = page().findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }
  template <typename T>
  T* named(const char* name) {
    return findNamed<T>(page(), QString::fromLatin1(name));
  }

  AppComposition composition{*qobject_cast<QApplication*>(QCoreApplication::instance()),
                             AppComposition::Platform::simulated};
};

TEST_F(SimulatedRun, TheG502ShowsEveryFeatureAndTakesANewResolution) {
  const auto g502 = listed(kG502);
  EXPECT_TRUE(g502->driverActive) << "the bundled catalog binds the HID++ driver";
  EXPECT_EQ(g502->driverID, "logitech-hidpp");
  EXPECT_EQ(g502->manufacturer, "Logitech");
  addThroughTheSheet(kG502);
  showCard(kG502);

  auto* dpi = named<ui::IntegerPicker>("devices.card.dpiPicker");
  ASSERT_NE(dpi, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownText(*dpi) == "1600 DPI"; }, kWaitMs))
      << shownText(*dpi);
  EXPECT_EQ(text("devices.card.connection"), "USB");
  EXPECT_EQ(text("devices.card.state"), "Connected");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return shownText(*named<ui::IntegerPicker>("devices.card.pollingRatePicker")) == "1000 Hz";
      },
      kWaitMs));
  auto* lighting = named<ui::LightingSummaryControl>("devices.card.lightingControl");
  ASSERT_NE(lighting, nullptr);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return lighting->isVisible() && lighting->summaryLabel()->text() == "2 zones"; },
      kWaitMs))
      << lighting->summaryLabel()->text().toStdString();
  saveScreenshot(*window(), "simulated_run_devices_g502");

  // The new resolution goes to the simulated mouse as a HID++ write, and the card
  // shows it once the mouse has taken it.
  chooseEntry(*dpi, QStringLiteral("800 DPI"));
  const auto& fleet = *composition.simulatedMice();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fleet.wiredMouse->state().dpi == 800; }, kWaitMs));
  // Extended DPI (feature index 3, function 6): sensor 0, 0x0320.
  const platform::hid::Bytes request =
      reportWith(20, {{0, 0x11}, {1, 0xFF}, {2, 3}, {3, 6 << 4 | 0x0A}, {5, 0x03}, {6, 0x20}});
  const auto sent = fleet.wiredInterface->sentReports();
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                          [&](const auto& report) { return report.bytes == request; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(*dpi) == "800 DPI"; }, kWaitMs))
      << shownText(*dpi);
}

TEST_F(SimulatedRun, TheReceiversMiceReadTwoPointFourGigahertzAndTheSwitchedOffOneDisconnected) {
  EXPECT_EQ(listed(kMXMaster)->connectionType, MouseConnectionType::wirelessReceiver);
  EXPECT_EQ(listed(kG305)->connectionType, MouseConnectionType::wirelessReceiver);

  addThroughTheSheet(kMXMaster);
  showCard(kMXMaster);
  EXPECT_EQ(text("devices.card.connection"), "2.4 GHz");
  EXPECT_TRUE(QTest::qWaitFor([&] { return text("devices.card.batteryValue") == "70%"; }, kWaitMs))
      << text("devices.card.batteryValue").toStdString();

  addThroughTheSheet(kG305);
  showCard(kG305);
  EXPECT_EQ(text("devices.card.connection"), "2.4 GHz");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return text("devices.card.state") == "Disconnected"; }, kWaitMs))
      << text("devices.card.state").toStdString();
  EXPECT_EQ(listed(kG305)->isConnected, false);
  saveScreenshot(*window(), "simulated_run_devices_g305");

  // In Add Mouse it reads so too, and cannot be chosen.
  click(page().findChild<QWidget*>(QStringLiteral("devices.add")));
  auto* sheet = window()->findChild<ui::AddMouseSheet*>();
  ASSERT_NE(sheet, nullptr);
  const int row = rowOf(*sheet, listed(kG305)->productName);
  ASSERT_GE(row, 0);
  QListWidgetItem* item = sheet->list()->item(row);
  EXPECT_EQ(sheet->list()->itemWidget(item)->findChild<QLabel*>("status")->text(), "Disconnected");
  EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
}

}  // namespace
}  // namespace clikora::testing
