// The "Lighting" row's summary and chevron and the zone editors under it, over the
// real device manager: what is shown per mouse, what an edit writes, and how the
// editors follow what the manager publishes.
#include "ui/devices/lighting_controls.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "hardware_controls_fixture.hpp"
#include "lighting_zone_support.hpp"
#include "ui/devices/integer_picker.hpp"
#include "ui/devices/lighting_zone_editor.hpp"

namespace clikora::testing {
namespace {

using Effect = MouseLightingEffect;

// One row of the summary table: the effects given to successive zones, and the exact label text
// expected for them.
struct SummaryCase {
  std::vector<Effect> effects;
  std::string summary;
};

// An empty list reads "None". When every zone shares one effect, the label is that effect's title,
// as in "Solid" or "Color cycle"; a single "off" zone likewise reads "Off". Any mix of effects
// gives the zone count instead, so solid plus breathing reads "2 zones".
TEST(LightingSummaryText, NamesTheSharedEffectOrCountsTheZones) {
  const std::vector<SummaryCase> cases = {
      {{}, "None"},
      {{Effect::solid}, "Solid"},
      {{Effect::off}, "Off"},
      {{Effect::solid, Effect::solid}, "Solid"},
      {{Effect::cycle, Effect::cycle}, "Color cycle"},
      {{Effect::solid, Effect::breathing}, "2 zones"},
      {{Effect::off, Effect::off, Effect::breathing}, "3 zones"},
  };
  for (const SummaryCase& c : cases) {
    std::vector<MouseLightingZone> zones;
    // Ids come from the vector's current size, so the zones get 0, 1, 2 and stay distinct. Every
    // zone is named "Zone" because none of the expected texts mention names.
    for (const Effect effect : c.effects)
      zones.push_back(lightingZone(static_cast<std::int64_t>(zones.size()), "Zone", effect));
    // Streaming the expected text names the failing row when a case fails inside the loop.
    EXPECT_EQ(ui::lightingSummaryText(zones), c.summary) << c.summary;
  }
}

// The row's control and the editors under it, as the card places them.
class LightingControlsTest : public HardwareControlsTest {
 protected:
  // The zones are published before either control is constructed, so both start from these zones
  // rather than from a later update. The summary sits right-aligned above the editors in one
  // hosted 600×520 column.
  void showLighting(std::vector<MouseLightingZone> zones) {
    publish([&](auto& facts) { facts.lightingZones = zones; });
    auto* both = new QWidget;
    auto* column = new QVBoxLayout(both);
    summary = new ui::LightingSummaryControl(*harness.view, id);
    editors = new ui::LightingZoneEditors(*harness.view, id);
    column->addWidget(summary, 0, Qt::AlignRight);
    column->addWidget(editors);
    host(both, QSize(600, 520));
  }

  // Running the harness after the click lets the view's state change and any work it schedules
  // settle before a test asserts.
  void toggle() {
    click(summary->chevron());
    harness.run();
  }

  // Throwing stands in for an assertion, since gtest's fatal ASSERT macros can only be used in
  // functions returning void. Any count other than one fails the calling test.
  ui::MouseLightingZoneEditor& onlyEditor() {
    const auto open = editors->editors();
    if (open.size() != 1) throw std::runtime_error("not one editor");
    return *open.front();
  }

  ui::LightingSummaryControl* summary = nullptr;
  ui::LightingZoneEditors* editors = nullptr;
};

// The row starts collapsed, with no editors. The first toggle puts this id in
// expandedLightingDeviceIDs and builds one editor per zone in listed order; the second toggle
// removes them and empties the set.
TEST_F(LightingControlsTest, TheChevronOpensAndClosesTheEditorsOfThisMouseAlone) {
  showLighting(
      {lightingZone(1, "Logo", Effect::solid), lightingZone(2, "Wheel", Effect::breathing)});

  EXPECT_EQ(summary->summaryLabel()->text(), "2 zones");
  EXPECT_EQ(summary->chevron()->size(), QSize(22, 22));
  EXPECT_STREQ(summary->chevron()->symbol(), "chevron.right");
  EXPECT_EQ(summary->chevron()->accessibleName(), "Expand lighting controls");
  EXPECT_TRUE(editors->editors().empty());

  toggle();
  EXPECT_STREQ(summary->chevron()->symbol(), "chevron.down");
  EXPECT_EQ(summary->chevron()->accessibleName(), "Collapse lighting controls");
  EXPECT_EQ(harness.view->state().expandedLightingDeviceIDs, std::set<std::string>{id});
  const auto open = editors->editors();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0]->zone().name, "Logo");
  EXPECT_EQ(open[1]->zone().name, "Wheel");
  EXPECT_TRUE(open[0]->isVisible());

  // Another mouse's chevron stays closed.
  ui::LightingSummaryControl another(*harness.view, "another mouse");
  EXPECT_STREQ(another.chevron()->symbol(), "chevron.right");

  toggle();
  EXPECT_TRUE(editors->editors().empty());
  EXPECT_TRUE(harness.view->state().expandedLightingDeviceIDs.empty());
  // Opening and closing the editors must not reach the driver.
  EXPECT_TRUE(driver->writes().empty()) << "showing editors writes nothing";
}

// Re-choosing the current effect writes nothing. Choosing "Breathing" writes one "lighting 1
// breathing", and the stored zone then equals the original with only its effect changed.
TEST_F(LightingControlsTest, AnEditWritesOneFullZoneAndTheReturnedZoneIsNotWrittenAgain) {
  showLighting({lightingZone(1, "Logo", Effect::solid)});
  toggle();
  auto& editor = onlyEditor();

  chooseEntry(*editor.effectPicker(), QStringLiteral("Solid"));
  harness.run();
  EXPECT_TRUE(driver->writes().empty());

  chooseEntry(*editor.effectPicker(), QStringLiteral("Breathing"));
  // The summary follows what the manager publishes, so it still reads "Solid" until the harness
  // runs the write.
  EXPECT_EQ(summary->summaryLabel()->text(), "Solid") << "the summary waits for the mouse";
  harness.run();
  EXPECT_EQ(driver->writes(), std::vector<std::string>{"lighting 1 breathing"});
  auto expected = lightingZone(1, "Logo", Effect::breathing);
  EXPECT_EQ(device().lightingZones, std::vector{expected}) << "every field travelled";
  EXPECT_EQ(summary->summaryLabel()->text(), "Breathing");
  // Comparing addresses shows the editor object was kept, not rebuilt, when the written zone came
  // back.
  EXPECT_EQ(&onlyEditor(), &editor) << "the editor lives on";
  EXPECT_EQ(editor.zone(), expected);

  // A read that brings another colour re-synchronises the editor, again silently.
  expected.color = {255, 0, 0};
  // Publishing the zone with red updates the colour well directly; the write count staying at one
  // shows the update is not handed on as an edit.
  publish([&](auto& facts) { facts.lightingZones = std::vector{expected}; });
  EXPECT_EQ(editor.colorWell()->color(), QColor(255, 0, 0));
  EXPECT_EQ(driver->writes().size(), 1u);
}

// With writes refused, the manager reports the update error. The editor keeps "Color cycle" and
// its speed row, while the summary keeps the mouse's "Solid".
TEST_F(LightingControlsTest, ARefusedWriteKeepsTheChoiceUntilTheEditorsAreReopened) {
  showLighting({lightingZone(1, "Logo", Effect::solid)});
  driver->configure([](FakeDriver::Answers& answers) { answers.writesSucceed = false; });
  toggle();
  chooseEntry(*onlyEditor().effectPicker(), QStringLiteral("Color cycle"));
  harness.run();
  EXPECT_EQ(harness.devices->updateError.get(), "This mouse did not accept the lighting change.");
  EXPECT_EQ(shownText(*onlyEditor().effectPicker()), "Color cycle");
  EXPECT_TRUE(onlyEditor().speedRow()->isVisible());
  EXPECT_EQ(summary->summaryLabel()->text(), "Solid");

  // Closing and reopening rebuilds the editor from the manager's zone, so the refused choice is
  // dropped and the speed row hides again for "Solid".
  toggle();
  toggle();
  EXPECT_EQ(shownText(*onlyEditor().effectPicker()), "Solid");
  EXPECT_FALSE(onlyEditor().speedRow()->isVisible());
}

TEST_F(LightingControlsTest, EditorsComeAndGoWithTheZonesTheMouseLists) {
  // Publishing zones 3 and 1 drops zone 2 and adds zone 3 ahead of zone 1. The new editor comes
  // first and zone 1 keeps its editor object, which now shows "Off", all without a write.
  showLighting({lightingZone(1, "Logo", Effect::solid), lightingZone(2, "Wheel", Effect::solid)});
  toggle();
  auto* logo = editors->editors().at(0);
  publish([](auto& facts) {
    facts.lightingZones =
        std::vector{lightingZone(3, "Strip", Effect::off), lightingZone(1, "Logo", Effect::off)};
  });
  const auto open = editors->editors();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0]->zone().name, "Strip");
  EXPECT_EQ(open[1], logo);
  EXPECT_EQ(shownText(*logo->effectPicker()), "Off");
  EXPECT_TRUE(driver->writes().empty());
}

}  // namespace
}  // namespace clikora::testing
