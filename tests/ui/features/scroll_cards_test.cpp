/*
 * Tests the scroll-related cards of the Features page and the slider mapping of CustomValueRow.
 * Each fixture test sets AppState fields before showCards. It then clicks or drives widgets found
 * by object name and calls settle so state and view agree. Finally it checks labels, visibility,
 * state and the number of writes to the "mouseProfiles" key. A preset picker names each segment by
 * appending its index to the picker's name. Its ".custom" row, shown for the Custom segment, holds
 * a slider and a value label.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <cmath>
#include <limits>

#include "ui/features/features_fixture.hpp"
#include "ui/features/preset_controls.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/switch.hpp"

namespace clikora::testing {
namespace {

using ScrollCardsTest = FeatureCardsTest;

constexpr int kCustom = 3;  // the "Custom" segment of every preset picker

// Turns on the three cards that have a body to tune; Safari navigation has none.
void switchAllOn(AppState& state) {
  state.cmdScrollZoomEnabled = true;
  state.smoothScrollEnabled = true;
  state.shiftHorizontalScrollEnabled = true;
}

TEST_F(ScrollCardsTest, SwitchedOffEachCardIsItsHeaderAlone) {
  showCards();
  for (const char* card : {"features.zoom", "features.smoothScroll", "features.horizontalScroll",
                           "features.safariNavigation"}) {
    SCOPED_TRACE(card);
    // Switched off, a card's body is absent, not just hidden.
    EXPECT_EQ(present(QString(card) + ".body"), nullptr);
  }
  click(named("features.safariNavigation.switch"));
  settle();
  EXPECT_TRUE(*state->safariNavigationEnabled);
  EXPECT_EQ(present("features.safariNavigation.body"), nullptr) << "Safari has nothing to tune";

  click(named("features.smoothScroll.switch"));
  settle();
  EXPECT_TRUE(named("features.smoothScroll.speed")->isVisible());
  EXPECT_TRUE(named("features.smoothScroll.smoothness")->isVisible());
  // The custom row stays hidden while a preset, not Custom, is chosen.
  EXPECT_FALSE(named("features.smoothScroll.speed.custom")->isVisible());
  EXPECT_EQ(named("features.smoothScroll.speed")->width(), 220);
}

// The gap is computed from geometry().bottom(), which is y + height - 1, so one more is
// subtracted: a title at y 10 and 16 high ends at 25, and a subtitle at 32 gives 32 - 25 - 1 = 6.
TEST_F(ScrollCardsTest, TitlesSitFourPointsAboveTheSubtitleOnClickDebounceAndSixElsewhere) {
  const struct {
    const char* card;
    int gap;
  } cases[] = {{"features.clickDebounce", 4},
               {"features.zoom", 6},
               {"features.smoothScroll", 6},
               {"features.horizontalScroll", 6},
               {"features.safariNavigation", 6}};
  showCards();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    QWidget* title = named(QString(c.card) + ".title");
    QWidget* subtitle = named(QString(c.card) + ".subtitle");
    EXPECT_EQ(subtitle->y() - title->geometry().bottom() - 1, c.gap);
  }
}

// Choosing Custom starts the custom value from the preset picked just before, so zoom preset 2
// shows "0.026" and zoom preset 0 shows "0.010".
TEST_F(ScrollCardsTest, CustomStartsFromThePresetChosenBefore) {
  const struct {
    const char* picker;
    int preset;
    const char* shown;
  } cases[] = {{"features.zoom.speed", 2, "0.026"},
               {"features.zoom.speed", 0, "0.010"},
               {"features.smoothScroll.speed", 0, "15"},
               {"features.smoothScroll.speed", 1, "50"},
               {"features.smoothScroll.smoothness", 2, "0.05"},
               {"features.horizontalScroll.speed", 0, "15"},
               {"features.horizontalScroll.speed", 2, "70"}};
  switchAllOn(*state);
  showCards();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picker) + " " + std::to_string(c.preset));
    const QString picker = c.picker;
    click(named(picker + "." + QString::number(c.preset)));
    settle();
    EXPECT_FALSE(named(picker + ".custom")->isVisible());
    click(named(picker + "." + QString::number(kCustom)));
    settle();
    EXPECT_TRUE(named(picker + ".custom")->isVisible());
    EXPECT_EQ(named<QLabel>(picker + ".custom.value")->text(), c.shown);
    EXPECT_EQ(named<ui::SegmentedControl>(picker)->currentId(), kCustom);
  }
}

// Under a German locale, which writes decimals with a comma, the labels must still use a full
// stop. Zoom shows three decimals, smoothness two and speeds whole numbers, so 42.6 shows "43" and
// 1.4 shows "1".
TEST_F(ScrollCardsTest, TheValueLabelsFormatWithAFullStop) {
  const struct {
    Published<double> AppState::*value;
    double stored;
    const char* label;
    const char* shown;
  } cases[] = {
      {&AppState::smoothScrollCustomSpeed, 42.6, "features.smoothScroll.speed.custom.value", "43"},
      {&AppState::smoothScrollCustomSpeed, 150, "features.smoothScroll.speed.custom.value", "150"},
      {&AppState::smoothScrollCustomSmoothness, 0.2,
       "features.smoothScroll.smoothness.custom.value", "0.20"},
      {&AppState::cmdScrollZoomCustomSpeed, 0.0175, "features.zoom.speed.custom.value", "0.018"},
      {&AppState::shiftHorizontalScrollCustomSpeed, 1.4,
       "features.horizontalScroll.speed.custom.value", "1"}};
  switchAllOn(*state);
  state->cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
  state->smoothScrollSpeed = SmoothScrollSpeed::custom;
  state->smoothScrollSmoothness = SmoothScrollSmoothness::custom;
  state->shiftHorizontalScrollSpeed = SmoothScrollSpeed::custom;
  // Set before showCards so the labels are built under the German locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  showCards();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    (*state.*c.value) = c.stored;
    settle();
    EXPECT_EQ(named<QLabel>(c.label)->text(), c.shown);
  }
  // Restores the English locale so later tests format as before.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(ScrollCardsTest, TheSliderWritesEveryStepAndReachesBothEnds) {
  state->cmdScrollZoomEnabled = true;
  state->cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
  showCards();
  auto* slider = named<QSlider>("features.zoom.speed.custom.slider");
  // The log is cleared after showing, so only the slider's writes are counted below.
  defaults.clearWriteLog();

  slider->triggerAction(QAbstractSlider::SliderToMinimum);
  settle();
  // SliderToMinimum lands exactly on the range's lower end, 0.005.
  EXPECT_EQ(*state->cmdScrollZoomCustomSpeed, 0.005);
  EXPECT_EQ(named<QLabel>("features.zoom.speed.custom.value")->text(), "0.005");

  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  settle();
  EXPECT_GT(*state->cmdScrollZoomCustomSpeed, 0.005);
  // Three writes: one for the move to the minimum and one for each of the two single steps.
  EXPECT_EQ(writesTo("mouseProfiles"), 3U) << "one write per step";

  slider->triggerAction(QAbstractSlider::SliderToMaximum);
  settle();
  EXPECT_EQ(*state->cmdScrollZoomCustomSpeed, 0.1);
  EXPECT_EQ(named<QLabel>("features.zoom.speed.custom.value")->text(), "0.100");
  // Moving the slider keeps the picker on Custom.
  EXPECT_EQ(*state->cmdScrollZoomSpeed, CmdScrollZoomSpeed::custom);
}

// A stored value outside 0.005 to 0.1 puts the slider at the nearest end, and NaN at 0. The label
// shows the value as stored, no write happens and the value itself stays unchanged.
TEST_F(ScrollCardsTest, AStoredValueOutsideTheRangeIsShownAndNotRewritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double stored;
    const char* shown;
    int position;
  } cases[] = {{"above the range", 0.5, "0.500", ui::CustomValueRow::sliderSteps},
               {"below the range", 0.001, "0.001", 0},
               {"not a number", nan, "nan", 0},
               {"infinite", infinity, "inf", ui::CustomValueRow::sliderSteps},
               {"huge", 1e300, nullptr, ui::CustomValueRow::sliderSteps}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state->cmdScrollZoomEnabled = true;
    state->cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
    state->cmdScrollZoomCustomSpeed = c.stored;
    defaults.clearWriteLog();
    showCards();
    if (c.shown != nullptr) {
      EXPECT_EQ(named<QLabel>("features.zoom.speed.custom.value")->text(), c.shown);
    }
    EXPECT_EQ(named<QSlider>("features.zoom.speed.custom.slider")->value(), c.position);
    EXPECT_EQ(writesTo("mouseProfiles"), 0U);
    const double kept = *state->cmdScrollZoomCustomSpeed;
    // NaN never equals itself, so two NaNs count as kept through std::isnan.
    EXPECT_TRUE(kept == c.stored || (std::isnan(kept) && std::isnan(c.stored)));
  }
}

// An empty set shows each picker's default segment: 0 for zoom and 3 for horizontal scrolling.
// Choosing a segment stores a set of exactly one modifier. A stored set of shift and option shows
// segment 1.
TEST_F(ScrollCardsTest, AnEmptyShortcutSetShowsTheDefaultAndAChoiceStoresOneModifier) {
  const struct {
    const char* picker;
    Published<ScrollZoomShortcutModifierSet> AppState::*stored;
    ScrollZoomShortcutModifierSet initial;
    int shown;
    int chosen;
    ScrollZoomShortcutModifier expected;
  } cases[] = {
      {"features.zoom.shortcut",
       &AppState::cmdScrollZoomShortcutModifiers,
       {},
       0,
       2,
       ScrollZoomShortcutModifier::control},
      {"features.horizontalScroll.shortcut",
       &AppState::horizontalScrollShortcutModifiers,
       {},
       3,
       0,
       ScrollZoomShortcutModifier::command},
      {"features.zoom.shortcut",
       &AppState::cmdScrollZoomShortcutModifiers,
       {ScrollZoomShortcutModifier::shift, ScrollZoomShortcutModifier::option},
       1,
       3,
       ScrollZoomShortcutModifier::shift},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picker);
    switchAllOn(*state);
    (*state.*c.stored) = c.initial;
    defaults.clearWriteLog();
    showCards();
    auto* picker = named<ui::SegmentedControl>(c.picker);
    EXPECT_EQ(picker->currentId(), c.shown);
    EXPECT_EQ(writesTo("mouseProfiles"), 0U) << "showing writes nothing";

    click(named(QString(c.picker) + "." + QString::number(c.chosen)));
    settle();
    EXPECT_EQ(*(*state.*c.stored), ScrollZoomShortcutModifierSet{c.expected});
    EXPECT_EQ(picker->currentId(), c.chosen);
  }
  // Segments 0 to 3 read Super, Alt, Control and Shift, matching the cases where 0 stores command,
  // 2 control and 3 shift.
  const QStringList titles = {"Super", "Alt", "Control", "Shift"};
  for (int index = 0; index < titles.size(); ++index)
    EXPECT_EQ(named<QAbstractButton>("features.zoom.shortcut." + QString::number(index))->text(),
              titles[index]);
}

// positionFor maps a value within min to max onto 0 to sliderSteps, here 1000, and clamps anything
// outside. For example, 75.5 gives (75.5 - 1) / 149 * 1000 = 500, infinities go to the nearest end
// and NaN goes to 0.
TEST(CustomValueRowTest, PositionsStayInsideTheSlider) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int position;
  } cases[] = {{1, 0},           {150, 1000},    {75.5, 500}, {-5, 0},    {1e308, 1000},
               {infinity, 1000}, {-infinity, 0}, {nan, 0},    {1.149, 1}, {149.9, 999}};
  for (const auto& c : cases) {
    EXPECT_EQ(ui::CustomValueRow::positionFor(c.value, 1, 150), c.position) << c.value;
  }
  // valueAt returns the exact range ends at positions 0 and 1000.
  EXPECT_EQ(ui::CustomValueRow::valueAt(0, 0.005, 0.1), 0.005);
  EXPECT_EQ(ui::CustomValueRow::valueAt(1000, 0.005, 0.1), 0.1);
}

}  // namespace
}  // namespace clikora::testing
