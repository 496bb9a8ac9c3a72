// The Custom DPI sheet: how the typed text is read, the three messages, and when
// "Apply" is open to the user and what it does, over the real device manager.
#include "ui/devices/custom_dpi_sheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "hardware_controls_fixture.hpp"

namespace clikora::testing {
namespace {

// One parse expectation: the raw draft and the value it must yield, where nullopt means the text
// is refused.
struct ParseCase {
  const char* draft;
  std::optional<std::int64_t> value;
};

// Surrounding whitespace, including tabs and line breaks, is trimmed, and one leading sign and
// leading zeros are accepted. Both int64 limits parse exactly, but one past the maximum, and
// anything longer, is refused rather than wrapped. Decimals, exponents, grouping, hex, doubled
// signs and non-ASCII digits are all refused.
TEST(CustomDPIValue, ReadsOnlyAnOptionallySignedRunOfASCIIDigits) {
  const std::vector<ParseCase> cases = {
      {"800", 800},
      {" 800 ", 800},
      {"\n\t800\r\n", 800},
      {"+800", 800},
      {"-800", -800},
      {"0800", 800},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"8.5e2", std::nullopt},
      {"800.0", std::nullopt},
      {"1,600", std::nullopt},
      {"1 600", std::nullopt},
      {"0x320", std::nullopt},
      {"800abc", std::nullopt},
      {"abc", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-800", std::nullopt},
      {"--800", std::nullopt},
      {"++800", std::nullopt},
      {"\u0668\u0660\u0660", std::nullopt},  // Arabic-Indic digits
      {"\uFF18\uFF10\uFF10", std::nullopt},  // full-width digits
      {"9223372036854775808", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"-123456789012345678901234567890", std::nullopt},
  };
  // The draft is streamed into the failure message, so a failing case names its own text.
  for (const ParseCase& c : cases) EXPECT_EQ(ui::customDPIValue(c.draft), c.value) << c.draft;
}

// Only the id and the supported DPI steps are set; every other field keeps its MouseDevice
// default.
MouseDevice mouseWithSteps(std::vector<std::int64_t> steps) {
  MouseDevice device;
  device.id = "m";
  device.dpiOptions = std::move(steps);
  return device;
}

struct MessageCase {
  std::optional<MouseDevice> device;
  const char* draft;
  bool valid;
  std::string message;
};

TEST(CustomDPIValidation, NamesTheFirstReasonTheTextIsRefused) {
  std::vector<std::int64_t> byHundreds;
  // Steps from 100 to 26000 in hundreds, 260 in all, whose ends match the range message below.
  for (std::int64_t dpi = 100; dpi <= 26000; dpi += 100) byHundreds.push_back(dpi);
  const auto wide = mouseWithSteps(byHundreds);
  // Only two steps, so 850 lies inside the range but is not a supported step.
  const auto narrow = mouseWithSteps({800, 900});
  const std::string whole = "Enter a whole number.";
  const std::string range = "Enter a value from 100 to 26000 DPI.";
  const std::string increment = "This mouse does not support that DPI increment.";
  // Checks run in order: parsing first, then range, then increment. So -800 parses but fails on
  // range, an overflowing number fails as not whole, and a device with no steps, or no device at
  // all, reports "whole number" even for 800. Accepted cases list the increment text only as a
  // filler that is never compared.
  const std::vector<MessageCase> cases = {
      {wide, "800", true, increment},
      {wide, " 800 ", true, increment},
      {wide, "+800", true, increment},
      {wide, "50", false, range},
      {wide, "26100", false, range},
      {wide, "-800", false, range},
      {wide, "8.5e2", false, whole},
      {wide, "   ", false, whole},
      {wide, "123456789012345678901234567890", false, whole},
      {narrow, "850", false, increment},
      {narrow, "900", true, increment},
      {mouseWithSteps({}), "800", false, whole},
      {std::nullopt, "800", false, whole},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.draft);
    EXPECT_EQ(ui::isCustomDPIValid(c.device, c.draft), c.valid);
    // The message is only ever shown for refused text; for accepted text it is the
    // rule's fall-through, which the sheet never shows.
    if (!c.valid) {
      EXPECT_EQ(ui::customDPIValidationMessage(c.device, c.draft), c.message);
    }
  }
  // With known steps the description names their ends; with an empty list or no device it falls
  // back to a general sentence.
  EXPECT_EQ(ui::customDPIRangeDescription(wide), "Enter a value from 100 to 26000 DPI.");
  EXPECT_EQ(ui::customDPIRangeDescription(mouseWithSteps({})),
            "Enter a DPI value supported by your mouse.");
  EXPECT_EQ(ui::customDPIRangeDescription(std::nullopt),
            "Enter a DPI value supported by your mouse.");
}

// Runs the real Custom DPI flow over the hardware-controls harness.
class CustomDPISheetTest : public HardwareControlsTest {
 protected:
  void SetUp() override {
    HardwareControlsTest::SetUp();
    // The mouse reports 1600 DPI with four steps, so the sheet's range is 400 to 3200 and 1600 is
    // an accepted value.
    publish([](auto& facts) {
      facts.dpi = 1600;
      facts.dpiOptions = std::vector<std::int64_t>{400, 800, 1600, 3200};
    });
    harness.show();
  }

  // Starts the flow on the view for the current device and finds the sheet by type under the root.
  // EXPECT_NE only records a failure and still returns nullptr, so each caller ASSERTs on the
  // result.
  ui::CustomDPISheet* open() {
    ui::beginCustomDPI(*harness.view, device());
    harness.run();
    auto* sheet = harness.root().findChild<ui::CustomDPISheet*>();
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }

  // Clears the field through key events (select all, then Delete) and types character by
  // character, so every change passes through the same editing path a user's would. Empty text
  // skips typing and leaves the field cleared.
  void type(ui::CustomDPISheet& sheet, const QString& text) {
    sheet.field()->selectAll();
    QTest::keyClick(sheet.field(), Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(sheet.field(), text);
    harness.run();
  }
};

// On opening, the field holds the mouse's current 1600, Apply is enabled because 1600 is a
// supported step, and no caption is shown.
TEST_F(CustomDPISheetTest, OpensOnTheMousesRangeWithItsResolutionAndTheFieldFocused) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->width(), 400);
  // Either application modality or window modality is accepted.
  EXPECT_TRUE(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
  EXPECT_EQ(sheet->descriptionLabel()->text(), "Enter a value from 400 to 3200 DPI.");
  EXPECT_EQ(sheet->field()->text(), "1600");
  EXPECT_TRUE(sheet->applyButton()->isEnabled());
  EXPECT_FALSE(sheet->captionLabel()->isVisible());
  EXPECT_TRUE(harness.view->state().customDPIFieldFocused);
  EXPECT_EQ(QApplication::focusWidget(), sheet->field());
}

struct TypedCase {
  const char* text;
  bool applicable;
  std::optional<std::string> caption;  // none: no caption shown
};

// An empty field disables Apply without showing a caption, while whitespace-only text shows "whole
// number". 1000 lies in range but is not a step. " 800 " is accepted with its spaces.
TEST_F(CustomDPISheetTest, TheCaptionAndApplyFollowEachKeystroke) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  const std::vector<TypedCase> cases = {
      {"", false, std::nullopt},
      {"   ", false, "Enter a whole number."},
      {"12ab", false, "Enter a whole number."},
      {"100", false, "Enter a value from 400 to 3200 DPI."},
      {"-800", false, "Enter a value from 400 to 3200 DPI."},
      {"1000", false, "This mouse does not support that DPI increment."},
      {" 800 ", true, std::nullopt},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.text);
    type(*sheet, QString::fromUtf8(c.text));
    // The view keeps the draft exactly as typed, spaces included; only validation trims it.
    EXPECT_EQ(harness.view->state().customDPIDraft, c.text);
    EXPECT_EQ(sheet->applyButton()->isEnabled(), c.applicable);
    EXPECT_EQ(sheet->captionLabel()->isVisible(), c.caption.has_value());
    if (c.caption) {
      EXPECT_EQ(sheet->captionLabel()->text().toStdString(), *c.caption);
    }
  }
}

// Refused text on Return neither writes nor closes the sheet. Accepted text writes once, closes
// the sheet and updates the device's DPI.
TEST_F(CustomDPISheetTest, ReturnAppliesOnlyAcceptedTextAndThenCloses) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  // The sheet may be deleted when it closes, so later checks go through a QPointer that becomes
  // null instead of dangling.
  QPointer<ui::CustomDPISheet> guard(sheet);
  type(*sheet, QStringLiteral("1000"));
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  harness.run();
  EXPECT_TRUE(guard && guard->isVisible()) << "refused text keeps the sheet";
  EXPECT_TRUE(driver->writes().empty());

  type(*sheet, QStringLiteral(" 800 "));
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  harness.run();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"dpi 800"});
  EXPECT_FALSE(guard && guard->isVisible());
  EXPECT_FALSE(harness.view->state().showingCustomDPISheet);
  EXPECT_EQ(device().dpi, 800);
}

// Escape closes the sheet without writing, but the draft stays in view state. The next opening
// refills the field from the device's current 1600, not from the stale draft.
TEST_F(CustomDPISheetTest, EscapeClosesWithoutApplyingAndReopeningStartsAfresh) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  QPointer<ui::CustomDPISheet> guard(sheet);
  type(*sheet, QStringLiteral("800"));
  QTest::keyClick(sheet->field(), Qt::Key_Escape);
  harness.run();
  EXPECT_FALSE(guard && guard->isVisible());
  EXPECT_FALSE(harness.view->state().showingCustomDPISheet);
  EXPECT_EQ(harness.view->state().customDPIDraft, "800") << "kept until the next opening";
  EXPECT_TRUE(driver->writes().empty());

  auto* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->field()->text(), "1600");
}

// The mouse stays listed but is marked disconnected. Apply is still enabled, the device manager
// refuses the request, and the error alert is parented to the sheet, which keeps its text.
TEST_F(CustomDPISheetTest, ARefusedRequestKeepsTheSheetOpenUnderTheErrorAlert) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  // Still listed, now known to be away: the sheet does not look at the connection.
  auto listed = harness.devices->connectedDevices.get();
  // The list is copied, the first entry changed, and the whole list assigned back.
  listed.front().isConnected = false;
  harness.devices->connectedDevices = listed;
  harness.run();
  type(*sheet, QStringLiteral("800"));
  ASSERT_TRUE(sheet->applyButton()->isEnabled());
  click(sheet->applyButton());
  harness.run();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->field()->text(), "800");
  QMessageBox* alert = harness.view->updateErrorAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->parentWidget(), sheet);
  EXPECT_EQ(alert->informativeText(), "The mouse is no longer connected.");
  EXPECT_TRUE(driver->writes().empty());
}

// With no mouse listed, validation falls back to its no-device rule: the general description and
// the "whole number" caption even though the field still holds 1600, and Apply is disabled.
TEST_F(CustomDPISheetTest, AMouseThatLeavesTurnsTheSheetToTheGeneralDescription) {
  auto* sheet = open();
  ASSERT_NE(sheet, nullptr);
  harness.devices->connectedDevices = std::vector<MouseDevice>{};
  harness.run();
  EXPECT_EQ(sheet->descriptionLabel()->text(), "Enter a DPI value supported by your mouse.");
  EXPECT_EQ(sheet->captionLabel()->text(), "Enter a whole number.");
  EXPECT_TRUE(sheet->captionLabel()->isVisible());
  EXPECT_FALSE(sheet->applyButton()->isEnabled());
}

}  // namespace
}  // namespace clikora::testing
