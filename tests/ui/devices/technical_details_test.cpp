// The technical details of the device card: the facts, which of them are set
// monospaced, and the one open state shared by every mouse.
#include "ui/devices/technical_details.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>

#include "devices_page_fixture.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/plain_button.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::testing {
namespace {

// Every field is filled. `maxInputReportSize` is 0, which the first test shows as "0 bytes", so
// zero counts as a reported size and not a missing one.
MouseDevice fullyKnownMouse() {
  MouseDevice device;
  device.id = "serial|1|2|S";
  device.productName = "Viper";
  device.manufacturer = "Razer";
  device.supportLevel = DeviceSupportLevel::verified;
  device.driverID = "razer-vendor-90";
  device.connectionType = MouseConnectionType::usb;
  device.rawTransport = "USB";
  device.vendorID = 0x1532;
  device.productID = 0xC3;
  device.versionNumber = 0x0200;
  device.serialNumber = "PM2045";
  device.locationID = 0x14300000;
  device.maxInputReportSize = 0;
  return device;
}

// Flattens each detail into a (title, value, monospaced) tuple, so one vector comparison checks
// order, text and font choice together.
std::vector<std::tuple<std::string, std::string, bool>> rows(const MouseDevice& device) {
  std::vector<std::tuple<std::string, std::string, bool>> list;
  for (const auto& detail : ui::technicalDetails(device))
    list.emplace_back(detail.title.toStdString(), detail.value.toStdString(), detail.monospaced);
  return list;
}

TEST(TechnicalDetails, ListsElevenFactsWithIdentifiersMonospaced) {
  using Row = std::tuple<std::string, std::string, bool>;
  // The identifiers are written as four upper-case hex digits each, zero-padded: vendor 0x1532 and
  // product 0xC3 give "1532:00C3". The version 0x0200 and location 0x14300000 keep their "0x"
  // form.
  EXPECT_EQ(rows(fullyKnownMouse()), (std::vector<Row>{{"Driver", "razer-vendor-90", true},
                                                       {"Support", "Hardware-verified", false},
                                                       {"Connection", "USB", false},
                                                       {"System name", "Viper", false},
                                                       {"Manufacturer", "Razer", false},
                                                       {"Vendor / Product ID", "1532:00C3", true},
                                                       {"Device version", "0x0200", true},
                                                       {"Serial number", "PM2045", true},
                                                       {"Location", "0x14300000", true},
                                                       {"HID transport", "USB", false},
                                                       {"Input report size", "0 bytes", false}}));
}

TEST(TechnicalDetails, MissingFactsReadNotReportedInTheProportionalFont) {
  using Row = std::tuple<std::string, std::string, bool>;
  MouseDevice bare;
  bare.productName = "Mouse";
  // A default-built device with only a name. Absent facts become "Not reported" in the
  // proportional font. The vendor/product pair instead shows "----:----" and stays monospaced, so
  // that row keeps its fixed-width layout.
  EXPECT_EQ(rows(bare), (std::vector<Row>{{"Driver", "Generic HID", false},
                                          {"Support", "Catalog-recognized", false},
                                          {"Connection", "Unknown", false},
                                          {"System name", "Mouse", false},
                                          {"Manufacturer", "Not reported", false},
                                          {"Vendor / Product ID", "----:----", true},
                                          {"Device version", "Not reported", false},
                                          {"Serial number", "Not reported", false},
                                          {"Location", "Not reported", false},
                                          {"HID transport", "Not reported", false},
                                          {"Input report size", "Not reported", false}}));
}

TEST(DeviceInfoRow, ALongValueStaysOnOneLineElidedInTheMiddleAndCopiesWhole) {
  // 7 + 80 + 4 = 91 characters, far wider than the 300-pixel row below, so eliding must happen.
  // The distinct start and end check that both ends survive.
  const QString serial = QStringLiteral("SERIAL-") + QString(80, QLatin1Char('7')) + "-END";
  ui::DeviceInfoRow* row = ui::deviceInfoRow(QStringLiteral("Serial number"), serial, true);
  // The width is fixed at 300 and the height is the row's own preferred height, so only the width
  // forces the elision.
  row->resize(300, row->sizeHint().height());
  row->show();
  processEvents();
  ui::MiddleElidedLabel* value = row->valueLabel();
  EXPECT_TRUE(value->isElided());
  EXPECT_TRUE(value->text().startsWith("SERIAL-"));
  EXPECT_TRUE(value->text().endsWith("-END"));
  // The ellipsis sits inside the text while both ends are kept: the cut is in the middle.
  EXPECT_TRUE(value->text().contains(QChar(0x2026)));
  EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(ui::hasFixedAdvance(value->font())) << "every character one advance";

  // Select-all then Copy must put the whole 91-character serial on the clipboard, not the
  // shortened text on screen.
  value->setFocus();
  QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
  QTest::keySequence(value, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), serial);
  // The row was made without a parent, so the test deletes it.
  delete row;
}

class TechnicalDetailsOnThePage : public DevicesPageTest {};

// Two mice are added so the selection can move. The open state lives in the view state, not in one
// card's section.
TEST_F(TechnicalDetailsOnThePage, OneOpenStateServesEveryMouse) {
  const TestMouse alpha{"Alpha", 0x0A01, answering({}), std::nullopt};
  const TestMouse beta{"Beta", 0x0B01, answering({}), std::nullopt};
  declare(alpha);
  declare(beta);
  plug(alpha);
  plug(beta);
  showDevicesPage();
  add("Alpha");
  add("Beta");
  ui::TechnicalDetailsSection* details = card()->technicalDetails();
  EXPECT_FALSE(details->rowsBox()->isVisible());

  // The click lands on the header's middle, away from any control, and still opens the section.
  click(details->header(), QPoint(details->header()->width() / 2, 4));  // the empty middle
  harness.run();
  EXPECT_TRUE(harness.view->state().showingTechnicalDetails);
  ASSERT_TRUE(details->rowsBox()->isVisible());
  // Row 3 is "System name" in the fixed order listed above, so it shows the selected mouse's
  // product name.
  EXPECT_EQ(details->rows().size(), 11U);
  EXPECT_EQ(details->rows()[3]->valueLabel()->fullText().toStdString(), "Alpha");

  harness.view->setSelectedDeviceID(idOf("Beta"));
  harness.run();
  // The section is fetched again after the selection changes rather than reusing the earlier
  // pointer.
  details = card()->technicalDetails();
  EXPECT_TRUE(details->rowsBox()->isVisible()) << "still open for the other mouse";
  EXPECT_EQ(details->rows()[3]->valueLabel()->fullText().toStdString(), "Beta");
}

}  // namespace
}  // namespace clikora::testing
