// One lighting zone's editor on its own: which controls each effect shows, when
// an edit is handed on and what it carries, colours both ways, and how a zone
// given afresh brings the controls in line without handing anything on.
#include "ui/devices/lighting_zone_editor.hpp"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "hardware_controls_fixture.hpp"
#include "lighting_zone_support.hpp"
#include "ui/devices/integer_picker.hpp"

namespace clikora::testing {
namespace {

using Effect = MouseLightingEffect;
using Editor = ui::MouseLightingZoneEditor;

// Zone 1, "Logo", with colour {10, 20, 30} and brightness 40; the 2000 ms period comes from
// lightingZone's default.
MouseLightingZone logoZone(Effect effect = Effect::solid) {
  return lightingZone(1, "Logo", effect, {10, 20, 30}, 40);
}

// An editor shown in a window, with every zone it hands on.
struct EditorScene {
  // The callback captures this and records each zone the editor hands on. The QWidget member makes
  // the scene neither copyable nor movable, so that pointer stays valid. The layout parents the
  // editor to the window, which therefore owns it.
  explicit EditorScene(MouseLightingZone zone) {
    editor = new Editor(std::move(zone),
                        [this](const MouseLightingZone& edited) { applied.push_back(edited); });
    auto* column = new QVBoxLayout(&window);
    column->addWidget(editor);
    window.resize(520, 200);
    window.show();
    // Events are processed so showing and layout have finished before any isVisible check.
    processEvents();
  }

  QWidget window;
  Editor* editor;
  std::vector<MouseLightingZone> applied;
};

// Where the slider's handle is drawn.
QPoint handleCentre(QSlider& slider) {
  // The option is filled from the slider's own range, position and steps, so subControlRect gives
  // the handle rectangle the style actually draws. A press there grabs the handle instead of
  // paging the slider.
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  option.singleStep = slider.singleStep();
  option.pageStep = slider.pageStep();
  option.subControls = QStyle::SC_SliderHandle;
  return slider.style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
      .center();
}

// One visibility row: effect, whether the zone supports colour, and which of the three controls
// should show.
struct VisibilityCase {
  Effect effect;
  bool supportsColor;
  bool colorWell;
  bool brightness;
  bool speed;
};

// "off" shows none of the three controls. Solid shows only colour, cycle shows brightness and
// speed, and breathing shows all three; without colour support the colour well stays hidden. Each
// row is checked once from construction and once after picking the effect in a zone that started
// "off".
TEST(LightingZoneEditor, EachEffectShowsTheControlsItUses) {
  const std::vector<VisibilityCase> cases = {
      {Effect::off, true, false, false, false},    {Effect::solid, true, true, false, false},
      {Effect::cycle, true, false, true, true},    {Effect::breathing, true, true, true, true},
      {Effect::solid, false, false, false, false}, {Effect::breathing, false, false, true, true},
  };
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(std::string(toString(c.effect)) + (c.supportsColor ? " colour" : " no colour"));
    auto zone = logoZone(c.effect);
    zone.supportsColor = c.supportsColor;
    EditorScene shown(zone);
    EXPECT_EQ(shown.editor->colorWell()->isVisible(), c.colorWell);
    EXPECT_EQ(shown.editor->brightnessRow()->isVisible(), c.brightness);
    EXPECT_EQ(shown.editor->speedRow()->isVisible(), c.speed);

    // The same controls follow a choice at once, before any answer.
    auto other = logoZone(Effect::off);
    other.supportsColor = c.supportsColor;
    EditorScene chosen(other);
    // The picker entries are the effect titles, so title() gives the text to choose.
    chooseEntry(*chosen.editor->effectPicker(), QString::fromUtf8(title(c.effect)));
    EXPECT_EQ(chosen.editor->colorWell()->isVisible(), c.colorWell);
    EXPECT_EQ(chosen.editor->brightnessRow()->isVisible(), c.brightness);
    EXPECT_EQ(chosen.editor->speedRow()->isVisible(), c.speed);
  }
}

// A 3000 ms period matches no speed entry, so the speed picker shows nothing. Choosing the current
// effect hands nothing on. Choosing "Color cycle" hands on the full zone, with its colour,
// brightness and unmatched 3000 ms period kept as they were.
TEST(LightingZoneEditor, AnotherEffectHandsOnTheWholeZoneAndTheSameOneNothing) {
  auto zone = logoZone(Effect::solid);
  zone.durationMs = 3000;  // none of the four speeds
  EditorScene scene(zone);
  EXPECT_EQ(shownText(*scene.editor->speedPicker()), "") << "no speed matches 3000 ms";

  chooseEntry(*scene.editor->effectPicker(), QStringLiteral("Solid"));
  EXPECT_TRUE(scene.applied.empty());

  chooseEntry(*scene.editor->effectPicker(), QStringLiteral("Color cycle"));
  ASSERT_EQ(scene.applied.size(), 1u);
  auto expected = zone;
  expected.effect = Effect::cycle;
  EXPECT_EQ(scene.applied.front(), expected) << "colour, brightness and period travel along";
}

// The current effect, breathing, is absent from supportedEffects, so the picker shows no
// selection. It lists only the two supported effects, in their given order.
TEST(LightingZoneEditor, AnEffectTheZoneDoesNotListIsShownAsNoChoice) {
  auto zone = logoZone(Effect::breathing);
  zone.supportedEffects = {Effect::off, Effect::solid};
  EditorScene scene(zone);
  EXPECT_EQ(shownText(*scene.editor->effectPicker()), "");
  EXPECT_EQ(pickerTexts(*scene.editor->effectPicker()), (std::vector<std::string>{"Off", "Solid"}));
}

// Across these tests, 2000 ms shows as "Medium", 4000 as "Slow" and 1000 as "Fast", and "Very
// slow" hands on 8000. Re-choosing the shown speed hands nothing on, and the effect travels
// unchanged.
TEST(LightingZoneEditor, ASpeedChoiceHandsOnItsPeriod) {
  EditorScene scene(logoZone(Effect::cycle));
  EXPECT_EQ(pickerTexts(*scene.editor->speedPicker()),
            (std::vector<std::string>{"Fast", "Medium", "Slow", "Very slow"}));
  EXPECT_EQ(shownText(*scene.editor->speedPicker()), "Medium");
  chooseEntry(*scene.editor->speedPicker(), QStringLiteral("Medium"));
  EXPECT_TRUE(scene.applied.empty());
  chooseEntry(*scene.editor->speedPicker(), QStringLiteral("Very slow"));
  ASSERT_EQ(scene.applied.size(), 1u);
  EXPECT_EQ(scene.applied.front().durationMs, 8000);
  EXPECT_EQ(scene.applied.front().effect, Effect::cycle);
}

struct BrightnessCase {
  // Brightness positions run in tenths of a percent, so 555 stands for 55.5%.
  int position;  // tenths of a percent
  const char* shown;
  std::int64_t written;
};

// While the slider is held down, moves only update the label, which is rounded half away from
// zero: 555 shows "56%" and 554 shows "55%". Releasing hands on exactly one zone carrying that
// rounded integer.
TEST(LightingZoneEditor, ADragWritesOnceAtItsEndRoundedHalfAwayFromZero) {
  for (const BrightnessCase c : {BrightnessCase{555, "56%", 56}, BrightnessCase{554, "55%", 55},
                                 BrightnessCase{10, "1%", 1}, BrightnessCase{1000, "100%", 100}}) {
    SCOPED_TRACE(c.position);
    EditorScene scene(logoZone(Effect::breathing));
    QSlider* slider = scene.editor->brightnessSlider();
    slider->setSliderDown(true);
    // A first move to 300 makes the drag pass through another value before reaching the case's
    // position.
    slider->setSliderPosition(300);
    slider->setSliderPosition(c.position);
    EXPECT_TRUE(scene.applied.empty()) << "nothing while the drag lasts";
    EXPECT_EQ(scene.editor->brightnessValue()->text(), c.shown);
    slider->setSliderDown(false);
    ASSERT_EQ(scene.applied.size(), 1u);
    EXPECT_EQ(scene.applied.front().intensityPercent, c.written);
  }
}

// A click on the handle with no movement still counts as one edit. It hands on the zone unchanged,
// brightness 40 included.
TEST(LightingZoneEditor, APressAndReleaseWithoutAMoveWritesTheBrightnessOnce) {
  EditorScene scene(logoZone(Effect::breathing));
  QSlider* slider = scene.editor->brightnessSlider();
  const QPoint handle = handleCentre(*slider);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
  ASSERT_EQ(scene.applied.size(), 1u);
  EXPECT_EQ(scene.applied.front(), logoZone(Effect::breathing));
}

// Without any press or release, one Right-key step hands on its result at once, taking the
// brightness from 40 to 41.
TEST(LightingZoneEditor, AKeyStepIsAnEditOfItsOwn) {
  EditorScene scene(logoZone(Effect::breathing));
  scene.editor->brightnessSlider()->setFocus();
  QTest::keyClick(scene.editor->brightnessSlider(), Qt::Key_Right);
  ASSERT_EQ(scene.applied.size(), 1u);
  EXPECT_EQ(scene.applied.front().intensityPercent, 41);
}

// Each byte triple becomes an Rgb-spec QColor and converts back to the same bytes. A colour in
// another spec, here HSV blue, is read as its RGB {0, 0, 255}. An invalid default QColor() reads
// as white.
TEST(LightingZoneEditor, ColoursRoundTripExactlyThroughSRGB) {
  for (const MouseLightingColor color :
       {MouseLightingColor{255, 0, 0}, MouseLightingColor{0, 0, 0},
        MouseLightingColor{255, 255, 255}, MouseLightingColor{1, 2, 3},
        MouseLightingColor{128, 64, 200}}) {
    SCOPED_TRACE(std::to_string(color.red) + "," + std::to_string(color.green) + "," +
                 std::to_string(color.blue));
    const QColor shown = Editor::qColor(color);
    EXPECT_EQ(shown.spec(), QColor::Rgb);
    EXPECT_EQ(Editor::mouseLightingColor(shown), color);
  }
  EXPECT_EQ(Editor::qColor({255, 0, 0}), QColor(255, 0, 0));
  EXPECT_EQ(Editor::mouseLightingColor(QColor::fromHsv(240, 255, 255)),
            (MouseLightingColor{0, 0, 255}));
  EXPECT_EQ(Editor::mouseLightingColor(QColor()), (MouseLightingColor{255, 255, 255}));
}

// The colour well opens a QColorDialog among the window's children, starting at the zone's red.
// Colours passed through before accepting hand nothing on. Accepting blue hands on one zone with
// blue and repaints the well.
TEST(LightingZoneEditor, TheColourChooserWritesOnlyTheColourTheUserSettlesOn) {
  auto zone = logoZone(Effect::solid);
  zone.color = {255, 0, 0};
  EditorScene scene(zone);
  EXPECT_EQ(scene.editor->colorWell()->color(), QColor(255, 0, 0));
  click(scene.editor->colorWell());
  processEvents();
  auto* dialog = scene.window.window()->findChild<QColorDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0));
  dialog->setCurrentColor(QColor(0, 255, 0));
  dialog->setCurrentColor(QColor(0, 0, 255));
  EXPECT_TRUE(scene.applied.empty()) << "passing colours write nothing";
  dialog->accept();
  processEvents();
  ASSERT_EQ(scene.applied.size(), 1u);
  EXPECT_EQ(scene.applied.front().color, (MouseLightingColor{0, 0, 255}));
  EXPECT_EQ(scene.editor->colorWell()->color(), QColor(0, 0, 255));

  // Settling on the zone's own colour writes nothing.
  scene.applied.clear();
  click(scene.editor->colorWell());
  processEvents();
  dialog = scene.window.window()->findChild<QColorDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->setCurrentColor(QColor(255, 0, 0));
  dialog->accept();
  processEvents();
  EXPECT_TRUE(scene.applied.empty());
}

// setZone brings every control in line without calling the callback: 70% sets the slider to 700
// and the label to "70%", and 4000 ms selects "Slow". The speed row shows because the effect is
// breathing.
TEST(LightingZoneEditor, AZoneGivenAfreshIsShownWithoutBeingHandedOn) {
  EditorScene scene(logoZone(Effect::solid));
  auto changed = logoZone(Effect::breathing);
  changed.color = {255, 0, 0};
  changed.intensityPercent = 70;
  changed.durationMs = 4000;
  scene.editor->setZone(changed);
  processEvents();
  EXPECT_TRUE(scene.applied.empty());
  EXPECT_EQ(shownText(*scene.editor->effectPicker()), "Breathing");
  EXPECT_EQ(scene.editor->colorWell()->color(), QColor(255, 0, 0));
  EXPECT_EQ(scene.editor->brightnessValue()->text(), "70%");
  EXPECT_EQ(scene.editor->brightnessSlider()->value(), 700);
  EXPECT_EQ(shownText(*scene.editor->speedPicker()), "Slow");
  EXPECT_TRUE(scene.editor->speedRow()->isVisible());

  // A slider value that rounds to the zone's percentage stays where it is.
  QSlider* slider = scene.editor->brightnessSlider();
  // The release at 554 hands on 55, which is why applied is cleared afterwards. Given 55% again,
  // the slider stays at 554 instead of snapping to 550, and intensity() keeps 55.4.
  slider->setSliderDown(true);
  slider->setSliderPosition(554);
  slider->setSliderDown(false);
  scene.applied.clear();
  changed.intensityPercent = 55;
  changed.durationMs = 1000;
  scene.editor->setZone(changed);
  EXPECT_EQ(slider->value(), 554);
  EXPECT_DOUBLE_EQ(scene.editor->intensity(), 55.4);
  EXPECT_EQ(shownText(*scene.editor->speedPicker()), "Fast");
  EXPECT_TRUE(scene.applied.empty());
}

}  // namespace
}  // namespace clikora::testing
