// The polling-rate row's control: read-only or a picker of the offered rates, and
// what choosing a rate does, over the real device manager.
#include "ui/devices/polling_rate_control.hpp"

#include <gtest/gtest.h>

#include <QLabel>

#include "hardware_controls_fixture.hpp"

namespace clikora::testing {
namespace {

using Texts = std::vector<std::string>;

// One scenario for the control. `readOnly` is checked only when `changeable` is false. `entries`
// and `shown` are checked only when it is true, so the unused fields stay empty.
struct RateCase {
  const char* name;
  bool changeable;
  std::optional<std::int64_t> rate;
  std::vector<std::int64_t> driverRates;
  std::string readOnly;  // the value shown without a picker
  Texts entries;         // the picker's entries otherwise
  std::string shown;
};

class PollingRateControlTest : public HardwareControlsTest {};

TEST_F(PollingRateControlTest, ShowsTheRateOrAPickerOfTheOfferedRates) {
  const std::string unset = "Set rate\u2026";
  // With no rate read, the picker starts with the placeholder and a "—" entry before the driver's
  // rates. A rate the driver does not list, such as 2000 against {125, 500, 1000}, is added after
  // the listed ones so it can still be shown as current.
  const std::vector<RateCase> cases = {
      {"fixed rate", false, 1000, {125, 500, 1000}, "1000 Hz", {}, {}},
      {"fixed, not reported", false, std::nullopt, {125, 500, 1000}, "Not reported", {}, {}},
      {"unknown rate",
       true,
       std::nullopt,
       {125, 500, 1000},
       {},
       {unset, "—", "125 Hz", "500 Hz", "1000 Hz"},
       unset},
      {"known rate", true, 1000, {125, 500, 1000}, {}, {"125 Hz", "500 Hz", "1000 Hz"}, "1000 Hz"},
      {"rate the driver does not list",
       true,
       2000,
       {125, 500, 1000},
       {},
       {"125 Hz", "500 Hz", "1000 Hz", "2000 Hz"},
       "2000 Hz"},
      {"no driver rates", true, std::nullopt, {}, {}, {unset, "—"}, unset},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a mouse of its own: a rate once read is kept.
    OneMouseScene scene([&c](FakeDriver::Answers& answers) {
      answers.canChangePollingRate = c.changeable;
      answers.canChangeDPI = !c.changeable;  // some capability keeps writes allowed
      answers.pollingRateOptions = c.driverRates;
      answers.metrics.pollingRateHz = c.rate;
    });
    auto* control = scene.host(new ui::PollingRateControl(*scene.harness.view, scene.id));
    // Exactly one of the picker and the label is visible, chosen by whether the driver lets the
    // rate change.
    EXPECT_EQ(control->picker()->isVisible(), c.changeable);
    EXPECT_EQ(control->valueLabel()->isVisible(), !c.changeable);
    if (c.changeable) {
      EXPECT_EQ(pickerTexts(*control->picker()), c.entries);
      EXPECT_EQ(shownText(*control->picker()), c.shown);
      // The picker keeps a width of 110 whether it holds two entries or five.
      EXPECT_EQ(control->picker()->width(), 110);
    } else {
      EXPECT_EQ(control->valueLabel()->text().toStdString(), c.readOnly);
    }
  }
}

// Choosing a rate only sends a request. The picker keeps showing the mouse's 1000 Hz until the
// harness runs, the fake driver logs the write and 500 becomes the shown rate.
TEST_F(PollingRateControlTest, AChosenRateIsRequestedAndShownOnceTheMouseTakesIt) {
  publish([](auto& facts) { facts.pollingRateHz = 1000; });
  auto* control = host(new ui::PollingRateControl(*harness.view, id));
  ASSERT_TRUE(control->picker()->isVisible());

  chooseEntry(*control->picker(), QStringLiteral("500 Hz"));
  EXPECT_EQ(shownText(*control->picker()), "1000 Hz") << "a request, not yet the mouse's";
  // Running the harness delivers the queued request to the fake driver; before this no write
  // exists.
  harness.run();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"rate 500"});
  EXPECT_EQ(shownText(*control->picker()), "500 Hz");
}

// Nothing is published here, so no rate is known and the picker opens on the placeholder. Choosing
// it must neither write to the driver nor leave an update error.
TEST_F(PollingRateControlTest, ThePlaceholderRequestsNothing) {
  auto* control = host(new ui::PollingRateControl(*harness.view, id));
  ASSERT_EQ(shownText(*control->picker()), "Set rate\u2026");
  chooseEntry(*control->picker(), QStringLiteral("Set rate\u2026"));
  harness.run();
  EXPECT_TRUE(driver->writes().empty());
  EXPECT_EQ(harness.devices->updateError.get(), std::nullopt);
}

}  // namespace
}  // namespace clikora::testing
