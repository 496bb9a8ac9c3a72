// The DPI, polling-rate and lighting controls in the Devices page's card: in
// place over a fake driver, end to end over the real HID++ driver and a simulated
// mouse, and pictured light and dark.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_state.hpp"
#include "base/thread_serial_queue.hpp"
#include "devices_page_fixture.hpp"
#include "drivers/vendor_drivers.hpp"
#include "hardware_controls_fixture.hpp"
#include "lighting_zone_support.hpp"
#include "platform/qt/qt_theme.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "ui/devices/custom_dpi_sheet.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/dpi_control.hpp"
#include "ui/devices/integer_picker.hpp"
#include "ui/devices/lighting_controls.hpp"
#include "ui/devices/lighting_zone_editor.hpp"
#include "ui/devices/polling_rate_control.hpp"

namespace clikora::testing {
namespace {

using Effect = MouseLightingEffect;

// A gaming mouse with many resolutions, four rates and two lighting zones.
TestMouse gamingMouse() {
  // 160 listed resolutions, 100 to 16000 in steps of 100, so the DPI picker thins them; the
  // polling-rate options are set on the answers, not on the metrics.
  MouseDriverMetrics facts;
  facts.isConnected = true;
  facts.batteryPercent = 80;
  facts.dpi = 1600;
  facts.pollingRateHz = 1000;
  std::vector<std::int64_t> resolutions;
  for (std::int64_t dpi = 100; dpi <= 16000; dpi += 100) resolutions.push_back(dpi);
  facts.dpiOptions = resolutions;
  facts.lightingZones =
      std::vector{lightingZone(1, "Logo", Effect::solid, {255, 40, 40}, 70, 4000),
                  lightingZone(2, "Scroll wheel", Effect::breathing, {40, 120, 255}, 70, 4000)};
  auto answers = answering(facts);
  answers.pollingRateOptions = {125, 250, 500, 1000};
  return TestMouse{"Gaming Mouse", 0x0084, answers, std::string("Gaming Mouse Pro")};
}

// Shows the gaming mouse on the Devices page, in the dark theme when `dark` is set, through the
// fixture's declare, plug and add.
class HardwareControlsInPage : public DevicesPageTest {
 protected:
  void showMouse(QSize size = QSize(900, 760)) {
    declare(mouse);
    plug(mouse);
    // Binds each built driver to the answers declared for its location, as the fixture's
    // constructor does.
    harness.drivers.onBuild = [this](FakeDriver& driver) {
      if (auto found = answers.find(driver.locationID()); found != answers.end())
        driver.configure([&](FakeDriver::Answers& set) { set = found->second; });
    };
    // The view is made first so the theme is set on appState before show lays it out; add() comes
    // last because it needs the mouse listed, which plug() already ran the harness for.
    harness.make();
    if (dark) harness.appState->appTheme = AppTheme::dark;
    harness.show(size);
    harness.view->setSelectedSection(ui::MainSection::devices);
    harness.run();
    add(mouse.name);
  }

  template <typename T>
  T* named(const char* name) const {
    return findNamed<T>(page(), QString::fromLatin1(name));
  }

  TestMouse mouse = gamingMouse();
  bool dark = false;
};

TEST_F(HardwareControlsInPage, TheCardsRowsCarryTheControlsAndTheirChoicesReachTheMouse) {
  showMouse();
  auto* dpiRow = named<QWidget>("devices.card.dpi")->findChild<ui::DeviceSettingRow*>();
  ASSERT_NE(dpiRow, nullptr);
  // The subtitle spans the listed extremes, 100 to 16000.
  EXPECT_EQ(dpiRow->subtitleLabel()->text(), "100\u201316000 DPI");
  auto* dpi = named<ui::IntegerPicker>("devices.card.dpiPicker");
  // The 160 values thin to 400, 800, 1600 and 3200; the current 1600 is among them, so no "Set
  // DPI…" entry appears.
  EXPECT_EQ(pickerTexts(*dpi), (std::vector<std::string>{"400 DPI", "800 DPI", "1600 DPI",
                                                         "3200 DPI", "—", "Custom\u2026"}));
  EXPECT_EQ(shownText(*dpi), "1600 DPI");

  chooseEntry(*dpi, QStringLiteral("800 DPI"));
  // Set before the harness runs, so the read that follows the write finds the mouse at 800 and the
  // picker shows it.
  driverOf(mouse)->configure([](FakeDriver::Answers& set) { set.metrics.dpi = 800; });
  harness.run();
  EXPECT_EQ(driverOf(mouse)->writes(), std::vector<std::string>{"dpi 800"});
  EXPECT_EQ(shownText(*dpi), "800 DPI");

  auto* rate = named<ui::IntegerPicker>("devices.card.pollingRatePicker");
  EXPECT_EQ(shownText(*rate), "1000 Hz");
  chooseEntry(*rate, QStringLiteral("500 Hz"));
  harness.run();
  // Writes accumulate in order on the same driver, the DPI write first.
  EXPECT_EQ(driverOf(mouse)->writes(), (std::vector<std::string>{"dpi 800", "rate 500"}));

  auto* summary = named<ui::LightingSummaryControl>("devices.card.lightingControl");
  EXPECT_EQ(summary->summaryLabel()->text(), "2 zones");
  // Expanding the lighting summary reveals one editor per zone.
  click(summary->chevron());
  harness.run();
  auto* editors = named<ui::LightingZoneEditors>("devices.card.lightingZoneEditors");
  ASSERT_EQ(editors->editors().size(), 2u);
  EXPECT_TRUE(editors->editors().front()->isVisible());
}

// The sheet opens with the current 1600 as its draft and a range taken from the listed extremes.
TEST_F(HardwareControlsInPage, CustomOpensTheSheetOverTheWindow) {
  showMouse();
  chooseEntry(*named<ui::IntegerPicker>("devices.card.dpiPicker"), QStringLiteral("Custom\u2026"));
  harness.run();
  auto* sheet = harness.root().findChild<ui::CustomDPISheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->field()->text(), "1600");
  EXPECT_EQ(sheet->descriptionLabel()->text(), "Enter a value from 100 to 16000 DPI.");
}

// The shipped catalog, which binds the simulated Logitech mice to the HID++ driver.
DeviceCatalog shippedCatalog() {
  // Reads the resource catalog whole; a missing file or a failed decode yields the empty catalog
  // rather than failing here.
  std::ifstream file(std::string(CLIKORA_RESOURCE_DIR) + "/DeviceCatalog.json", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return DeviceCatalog::decode(text.str()).value_or(DeviceCatalog::empty());
}

// The page over the real HID++ driver and the simulated fleet, the driver's
// blocking requests on a real metrics thread.
class HardwareControlsEndToEnd : public ::testing::Test {
 protected:
  // Vendor drivers and the catalog are installed before the view is made; the queue factory keeps
  // the metrics queue so settle() can wait on it; the wired mouse is set to 800 before show so the
  // first read sees that value.
  void SetUp() override {
    installVendorDrivers();
    harness.catalog = shippedCatalog();
    harness.makeMetricsQueue = [this](std::string label) {
      metricsQueue = std::make_shared<ThreadSerialQueue>(std::move(label));
      return metricsQueue;
    };
    fleet.wiredMouse->update([](sim::SimHidppMouseSpec& spec) { spec.dpi = 800; });
    harness.show(QSize(900, 900));
    settle();
    // Added only after the first settle has listed the wired mouse, since wiredID() throws
    // otherwise.
    harness.devices->addDevice(wiredID());
    harness.view->setSelectedSection(ui::MainSection::devices);
    settle();
  }

  // Destroys the window, then the view, then the manager, and settles so work still queued on the
  // metrics thread and the main queue runs out.
  void TearDown() override {
    harness.window.reset();
    harness.view.reset();
    harness.devices.reset();
    settle();
  }

  // Runs the main queue and Qt's events until the work queued so far on the
  // metrics thread is done: the driver blocks there while the main queue delivers
  // the mouse's replies.
  void settle() {
    // Three rounds, so work one round's main-queue pass queues back onto the metrics thread is
    // drained in a later round.
    for (int round = 0; round < 3; ++round) {
      auto done = std::make_shared<std::atomic<bool>>(false);
      // A marker task queued behind the earlier work; *done turns true once that work is finished.
      // With no metrics queue made yet, the wait is skipped.
      if (metricsQueue) metricsQueue->async([done] { *done = true; });
      while (metricsQueue && !*done) {
        // The main scheduler runs while waiting because the blocked driver needs its replies
        // delivered here; the flag is atomic as the metrics thread sets it.
        harness.scheduler.runUntilIdle();
        std::this_thread::yield();
      }
      harness.run();
    }
  }

  // Looks the wired mouse up by the product name the simulated fleet gives it; throws when it is
  // not listed.
  std::string wiredID() const {
    for (const auto& device : harness.devices->connectedDevices.get())
      if (device.productName == "G502 HERO Gaming Mouse") return device.id;
    throw std::runtime_error("the wired mouse is not listed");
  }

  RootViewHarness harness;
  // Declared after the harness, so it is built from harness.hid and destroyed before the harness.
  sim::SimMouseFleet fleet{harness.hid};
  std::shared_ptr<ThreadSerialQueue> metricsQueue;
};

TEST_F(HardwareControlsEndToEnd, ChoosingAResolutionWritesItToTheMouseAndShowsItOnceTaken) {
  QWidget& page = *harness.view->page(ui::MainSection::devices);
  auto* dpi = findNamed<ui::IntegerPicker>(page, QStringLiteral("devices.card.dpiPicker"));
  ASSERT_NE(dpi, nullptr);
  ASSERT_EQ(shownText(*dpi), "800 DPI");
  // Clears the interface's logs so only reports sent from the choice onward are searched.
  fleet.wiredInterface->clearLogs();

  chooseEntry(*dpi, QStringLiteral("1600 DPI"));
  settle();
  // Extended DPI (feature index 3, function 6): sensor 0, 0x0640.
  platform::hid::Bytes request(20, 0x00);
  request[0] = 0x11;
  request[1] = 0xFF;
  request[2] = 3;
  request[3] = 6 << 4 | 0x0A;
  request[5] = 0x06;
  request[6] = 0x40;
  // The expected report may sit among other traffic, so any exact match among the sent reports
  // passes.
  std::vector<platform::hid::Bytes> sent;
  for (const auto& report : fleet.wiredInterface->sentReports()) sent.push_back(report.bytes);
  EXPECT_NE(std::find(sent.begin(), sent.end(), request), sent.end());
  // Both the simulated mouse's state and the picker must show 1600 once the work has settled.
  EXPECT_EQ(fleet.wiredMouse->state().dpi, 1600);
  EXPECT_EQ(shownText(*dpi), "1600 DPI");
  EXPECT_EQ(harness.devices->updateError.get(), std::nullopt);
}

// Screenshots -----------------------------------------------------------------

// Grabs the window with an open pop-up list painted where it shows.
void saveWithPopup(QWidget& window, QComboBox& picker, const std::string& name) {
  // The window grab leaves out the pop-up list, a window of its own, so the list is grabbed
  // separately and painted at its global position mapped into the window; events are processed
  // first so the list is placed. The image must have several colors, and the directory is created
  // if missing.
  processEvents();
  QPixmap picture = window.grab();
  QWidget* popup = picker.view()->window();
  if (popup->isVisible()) {
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  const QImage image = picture.toImage();
  EXPECT_TRUE(hasSeveralColors(image)) << name;
  const QDir directory(QStringLiteral(CLIKORA_SCREENSHOT_DIR));
  ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
  EXPECT_TRUE(image.save(directory.filePath(QString::fromStdString(name) + ".png")));
}

// The parameter selects dark; SetUp sets `dark` before showMouse(), which reads it.
class HardwareControlsScreenshots : public HardwareControlsInPage,
                                    public ::testing::WithParamInterface<bool> {
 protected:
  // The application's appearance, as the program sets it, reaches the sheets and
  // pop-up lists too, which are windows of their own.
  void SetUp() override {
    dark = GetParam();
    if (dark) QApplication::setPalette(platform::appearancePalette(platform::Appearance::dark));
  }
  // Restores the palette captured when the fixture was built, undoing the dark palette for later
  // tests.
  void TearDown() override { QApplication::setPalette(applicationPalette); }

  const QPalette applicationPalette = QApplication::palette();
  std::string shot(const std::string& name) const {
    // For "dpi_picker_open" in the dark theme this gives "hardware_dpi_picker_open_dark".
    return "hardware_" + name + (dark ? "_dark" : "_light");
  }
  void scrollToBottom() {
    auto* frame = harness.view->page(ui::MainSection::devices);
    frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum());
    harness.run();
  }
};

TEST_P(HardwareControlsScreenshots, DPIPickerOpen) {
  showMouse();
  auto* dpi = named<ui::IntegerPicker>("devices.card.dpiPicker");
  // Opened and the harness run before the grab, then closed so the list does not outlive the test.
  dpi->showPopup();
  harness.run();
  saveWithPopup(harness.root(), *dpi, shot("dpi_picker_open"));
  dpi->hidePopup();
}

TEST_P(HardwareControlsScreenshots, PollingPickerOpen) {
  showMouse();
  auto* rate = named<ui::IntegerPicker>("devices.card.pollingRatePicker");
  rate->showPopup();
  harness.run();
  saveWithPopup(harness.root(), *rate, shot("polling_picker_open"));
  rate->hidePopup();
}

TEST_P(HardwareControlsScreenshots, LightingExpandedWithTwoZones) {
  showMouse(QSize(900, 900));
  click(named<ui::LightingSummaryControl>("devices.card.lightingControl")->chevron());
  harness.run();
  // Scrolls the page frame to its end so the expanded zone editors are in the picture.
  scrollToBottom();
  saveScreenshot(harness.root(), shot("lighting_expanded"));
}

TEST_P(HardwareControlsScreenshots, CustomDPISheetWithEachMessage) {
  showMouse();
  chooseEntry(*named<ui::IntegerPicker>("devices.card.dpiPicker"), QStringLiteral("Custom\u2026"));
  harness.run();
  auto* sheet = harness.root().findChild<ui::CustomDPISheet*>();
  ASSERT_NE(sheet, nullptr);
  struct Typed {
    const char* text;
    const char* name;
  };
  // Selecting all before typing replaces the field's whole text each time: a valid value, text
  // that is not whole, a value below the 100 minimum, and 1650, which falls between the listed
  // values spaced 100 apart.
  for (const Typed typed : {Typed{"1600", "valid"}, Typed{"12ab", "not_whole"},
                            Typed{"50", "out_of_range"}, Typed{"1650", "increment"}}) {
    sheet->field()->selectAll();
    QTest::keyClicks(sheet->field(), QString::fromLatin1(typed.text));
    harness.run();
    saveScreenshot(*sheet, shot(std::string("custom_dpi_") + typed.name));
  }
}

// A boolean parameter, with the instances named Light and Dark.
INSTANTIATE_TEST_SUITE_P(ui_screenshots, HardwareControlsScreenshots, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace clikora::testing
