// The DPI row's control: its subtitle, the read-only value, the picker's entries
// and what choosing each entry does, over the real device manager.
#include "ui/devices/dpi_control.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <numeric>

#include "hardware_controls_fixture.hpp"
#include "ui/devices/custom_dpi_sheet.hpp"

namespace clikora::testing {
namespace {

// Inclusive arithmetic range: steps(100, 2000, 100) gives 100, 200, …, 2000, twenty values; it
// gives nothing when from exceeds to.
std::vector<std::int64_t> steps(std::int64_t from, std::int64_t to, std::int64_t by) {
  std::vector<std::int64_t> values;
  for (std::int64_t value = from; value <= to; value += by) values.push_back(value);
  return values;
}

using Texts = std::vector<std::string>;

// One row of the table: the listed resolutions and current DPI published to the mouse, then the
// expected entries ("—" for a divider), the shown entry and the row's subtitle.
struct PickerCase {
  const char* name;
  std::vector<std::int64_t> options;
  std::optional<std::int64_t> dpi;
  Texts entries;
  std::string shown;
  std::string subtitle;
};

class DpiControlTest : public HardwareControlsTest {
 protected:
  // Builds a control for the scene's mouse and hosts it in a window of its own.
  ui::DpiControl* showControl() { return host(new ui::DpiControl(*harness.view, id)); }
};

TEST_F(DpiControlTest, ThePickerOffersTheListedOrThinnedResolutions) {
  const std::string setDPI = "Set DPI\u2026";
  const std::string custom = "Custom\u2026";
  // For twenty listed values every one is offered, followed by a divider and Custom.
  Texts twenty;
  for (const auto value : steps(100, 2000, 100)) twenty.push_back(std::to_string(value) + " DPI");
  twenty.insert(twenty.end(), {"—", custom});
  // Up to twenty values are all offered in the mouse's order; more are thinned to whichever of
  // 400, 800, 1600 and 3200 are listed, plus the current value in sorted place (2500 between 1600
  // and 3200). A current value not offered puts "Set DPI…" and a divider first. In every case the
  // subtitle spans the listed minimum to maximum, e.g. "100–26000 DPI"; 101 to 121 contains none
  // of the kept values, so nothing sits between the dividers.
  const std::vector<PickerCase> cases = {
      {"current not listed",
       {800, 1600},
       1000,
       {setDPI, "—", "800 DPI", "1600 DPI", "—", custom},
       setDPI,
       "800\u20131600 DPI"},
      {"kept in the mouse's order",
       {1600, 800},
       800,
       {"1600 DPI", "800 DPI", "—", custom},
       "800 DPI",
       "800\u20131600 DPI"},
      {"twenty are all offered", steps(100, 2000, 100), 100, twenty, "100 DPI",
       "100\u20132000 DPI"},
      {"twenty-one are thinned",
       steps(100, 2100, 100),
       100,
       {"100 DPI", "400 DPI", "800 DPI", "1600 DPI", "—", custom},
       "100 DPI",
       "100\u20132100 DPI"},
      {"thinned with the current value",
       steps(100, 26000, 100),
       2500,
       {"400 DPI", "800 DPI", "1600 DPI", "2500 DPI", "3200 DPI", "—", custom},
       "2500 DPI",
       "100\u201326000 DPI"},
      {"thinned, current not listed",
       steps(100, 26000, 100),
       1234,
       {setDPI, "—", "400 DPI", "800 DPI", "1600 DPI", "3200 DPI", "—", custom},
       setDPI,
       "100\u201326000 DPI"},
      {"thinned, no current value",
       steps(100, 26000, 100),
       std::nullopt,
       {setDPI, "—", "400 DPI", "800 DPI", "1600 DPI", "3200 DPI", "—", custom},
       setDPI,
       "100\u201326000 DPI"},
      {"thinned to nothing",
       steps(101, 121, 1),
       std::nullopt,
       {setDPI, "—", "—", custom},
       setDPI,
       "101\u2013121 DPI"},
      {"a single value", {800}, 800, {"800 DPI", "—", custom}, "800 DPI", "800\u2013800 DPI"},
  };
  auto* control = showControl();
  // One control is reused across the cases; each publish replaces the facts and the manager reads
  // them once. The no-current case follows the 1234 case, and both expect "Set DPI…", so the
  // result holds whether or not the absent DPI keeps 1234.
  for (const PickerCase& c : cases) {
    SCOPED_TRACE(c.name);
    publish([&](auto& facts) {
      facts.dpi = c.dpi;
      facts.dpiOptions = c.options;
    });
    EXPECT_TRUE(control->picker()->isVisible());
    EXPECT_FALSE(control->valueLabel()->isVisible());
    EXPECT_EQ(pickerTexts(*control->picker()), c.entries);
    EXPECT_EQ(shownText(*control->picker()), c.shown);
    EXPECT_EQ(ui::dpiRangeText(device()), c.subtitle);
    // The picker keeps a width of 120 whatever its entries.
    EXPECT_EQ(control->picker()->width(), 120);
  }
}

// Without listed resolutions the picker hides and a label shows the raw value, "Not reported"
// until one is read; the subtitle is then absent.
TEST_F(DpiControlTest, WithoutListedResolutionsTheValueIsShownBare) {
  publish([](auto&) {});
  auto* control = showControl();
  EXPECT_FALSE(control->picker()->isVisible());
  EXPECT_EQ(control->valueLabel()->text(), "Not reported");

  publish([](auto& facts) { facts.dpi = 1600; });
  EXPECT_FALSE(control->picker()->isVisible());
  EXPECT_EQ(control->valueLabel()->text(), "1600");
  EXPECT_EQ(ui::dpiRangeText(device()), std::nullopt);
}

TEST_F(DpiControlTest, AChosenValueIsRequestedOnceAndShownWhenTheMouseTakesIt) {
  publish([](auto& facts) {
    facts.dpi = 1000;
    facts.dpiOptions = std::vector<std::int64_t>{800, 1600};
  });
  auto* control = showControl();

  // Choosing the placeholder entry writes nothing and raises no error.
  chooseEntry(*control->picker(), QStringLiteral("Set DPI\u2026"));
  harness.run();
  EXPECT_TRUE(driver->writes().empty());
  EXPECT_EQ(harness.devices->updateError.get(), std::nullopt);

  chooseEntry(*control->picker(), QStringLiteral("1600 DPI"));
  // Before the harness runs, the picker still shows the mouse's value; only after the write and
  // the next read does it show 1600, and "Set DPI…" with its divider leaves the list.
  EXPECT_EQ(shownText(*control->picker()), "Set DPI\u2026") << "a request, not yet the mouse's";
  harness.run();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"dpi 1600"});
  EXPECT_EQ(shownText(*control->picker()), "1600 DPI");
  EXPECT_EQ(pickerTexts(*control->picker()), (Texts{"800 DPI", "1600 DPI", "—", "Custom\u2026"}));
}

TEST_F(DpiControlTest, ARefusedChoiceLeavesThePickerOnTheMousesValue) {
  publish([](auto& facts) {
    facts.dpi = 800;
    facts.dpiOptions = std::vector<std::int64_t>{800, 1600};
  });
  // Every write fails, so the manager publishes the error and the picker goes back to the mouse's
  // 800.
  driver->configure([](FakeDriver::Answers& answers) { answers.writesSucceed = false; });
  auto* control = showControl();
  chooseEntry(*control->picker(), QStringLiteral("1600 DPI"));
  harness.run();
  EXPECT_EQ(shownText(*control->picker()), "800 DPI");
  EXPECT_EQ(harness.devices->updateError.get(), "This mouse did not accept the DPI change.");
}

TEST_F(DpiControlTest, CustomOpensTheSheetWithTheCurrentValueAndLeavesThePicker) {
  struct Case {
    std::optional<std::int64_t> dpi;
    std::string draft;
  };
  // The root view is shown before the loop, as the sheet is looked up under harness.root().
  harness.show();
  // Without a resolution first: once read, a resolution is kept.
  for (const Case& c : {Case{std::nullopt, ""}, Case{1600, "1600"}}) {
    SCOPED_TRACE(c.draft);
    publish([&](auto& facts) {
      facts.dpi = c.dpi;
      facts.dpiOptions = std::vector<std::int64_t>{800, 1600};
    });
    // A fresh control per case, hosted in a new window that replaces the previous one.
    auto* control = showControl();
    const std::string before = shownText(*control->picker());
    chooseEntry(*control->picker(), QStringLiteral("Custom\u2026"));
    harness.run();
    EXPECT_EQ(shownText(*control->picker()), before);
    const auto& state = harness.view->state();
    EXPECT_TRUE(state.showingCustomDPISheet);
    EXPECT_EQ(state.customDPIDeviceID, id);
    EXPECT_EQ(state.customDPIDraft, c.draft);
    auto* sheet = harness.root().findChild<ui::CustomDPISheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(driver->writes().empty());
    // Rejecting the sheet clears the flag, so the next case starts with no sheet showing.
    sheet->reject();
    harness.run();
    EXPECT_FALSE(harness.view->state().showingCustomDPISheet);
  }
}

}  // namespace
}  // namespace clikora::testing
