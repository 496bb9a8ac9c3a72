// A wheel notch over a settings control: without keyboard focus it scrolls the
// page and leaves the value; controls that write to the mouse never take it.
#include "ui/widgets/wheel_guard.hpp"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "ui/devices/hardware_controls_fixture.hpp"
#include "ui/devices/integer_picker.hpp"
#include "ui/devices/lighting_zone_support.hpp"
#include "ui/features/stepper.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::testing {
namespace {

// One notch down over the middle of `target`, delivered as the windowing system
// does: to the deepest widget under the pointer, then up through its parents
// until one accepts it.
void wheelOver(QWidget* target) {
  ASSERT_NE(target, nullptr);
  const QPoint centre = target->rect().center();
  QWidget* hit = target->childAt(centre);
  if (hit == nullptr) hit = target;
  for (QWidget* receiver = hit; receiver != nullptr; receiver = receiver->parentWidget()) {
    QWheelEvent wheel(QPointF(receiver->mapFromGlobal(target->mapToGlobal(centre))),
                      QPointF(target->mapToGlobal(centre)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.ignore();
    QApplication::sendEvent(receiver, &wheel);
    if (wheel.isAccepted() || receiver->isWindow()) break;
  }
  processEvents();
}

// A control in a tall page, so the page can scroll.
struct ControlKind {
  const char* name;
  std::function<QWidget*()> make;
  std::function<int(QWidget*)> value;
  bool takesWheelWhenFocused;  // a focused control of this kind may change
};

std::vector<ControlKind> controlKinds() {
  return {
      {"slider",
       [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         ui::guardWheel(slider);
         return slider;
       },
       [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }, true},
      {"pop-up picker",
       [] {
         auto* picker = new QComboBox;
         picker->addItems({"Hidden", "In menu", "In status bar"});
         picker->setCurrentIndex(1);
         ui::guardWheel(picker);
         return picker;
       },
       [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }, true},
      {"hardware picker",
       [] {
         auto* picker = new ui::IntegerPicker;
         picker->setEntries({ui::PickerEntry::item("400 DPI", 400),
                             ui::PickerEntry::item("800 DPI", 800),
                             ui::PickerEntry::item("1600 DPI", 1600)});
         picker->showTag(800);
         return picker;
       },
       [](QWidget* w) { return static_cast<int>(*static_cast<ui::IntegerPicker*>(w)->shownTag()); },
       false},
      {"segmented control",
       [] {
         auto* control = new ui::SegmentedControl;
         for (int id = 0; id < 3; ++id) control->addSegment(QString::number(id), id);
         control->setCurrentId(1);
         return control;
       },
       [](QWidget* w) { return static_cast<ui::SegmentedControl*>(w)->currentId(); }, false},
      {"stepper",
       [] {
         auto* stepper = new ui::Stepper(0, 100, 10);
         stepper->setValue(50);
         return stepper;
       },
       [](QWidget* w) { return static_cast<int>(static_cast<ui::Stepper*>(w)->value()); }, false},
  };
}

TEST(WheelOverAControl, WithoutFocusScrollsThePageAndLeavesTheValue) {
  for (const ControlKind& kind : controlKinds()) {
    SCOPED_TRACE(kind.name);
    ui::PageFrame page;
    QWidget* control = kind.make();
    page.addWidget(control);
    auto* filler = new QWidget;
    filler->setFixedHeight(2000);
    page.addWidget(filler);
    page.resize(500, 300);
    page.show();
    processEvents();
    // The window may have handed the control its focus on opening: that is no
    // choice of the user's, and the wheel still scrolls the page.
    const int before = kind.value(control);
    ASSERT_EQ(page.verticalScrollBar()->value(), 0);

    wheelOver(control);
    EXPECT_EQ(kind.value(control), before);
    EXPECT_GT(page.verticalScrollBar()->value(), 0) << "the page scrolls instead";

    // With the keyboard focus the user gave it, the wheel is the control's own,
    // unless it writes to the mouse.
    page.verticalScrollBar()->setValue(0);
    control->clearFocus();
    control->setFocus(Qt::TabFocusReason);
    wheelOver(control);
    if (kind.takesWheelWhenFocused) {
      EXPECT_NE(kind.value(control), before);
    } else {
      EXPECT_EQ(kind.value(control), before);
    }
  }
}

TEST(WheelOverAControl, TheWheelNeverGivesFocus) {
  auto* picker = new QComboBox;
  ASSERT_EQ(picker->focusPolicy(), Qt::WheelFocus) << "Qt's own default, which the guard lifts";
  ui::guardWheel(picker);
  EXPECT_EQ(picker->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(ui::guardedWheelUse(picker), ui::WheelUse::whenFocused);
  ui::guardWheel(picker, ui::WheelUse::never);
  EXPECT_EQ(ui::guardedWheelUse(picker), ui::WheelUse::never) << "one guard, the last word";
  delete picker;
}

class WheelOverTheDevicesPage : public HardwareControlsTest {};

TEST_F(WheelOverTheDevicesPage, TheDpiAndPollingRatePickersWriteNothing) {
  publish([](auto& facts) {
    facts.dpi = 800;
    facts.dpiOptions = std::vector<std::int64_t>{400, 800, 1600};
    facts.pollingRateHz = 500;
  });
  harness.show(QSize(900, 420));
  harness.view->setSelectedSection(ui::MainSection::devices);
  harness.devices->setLiveUpdateDeviceID(id);
  harness.run();
  QWidget& page = *harness.view->page(ui::MainSection::devices);
  for (const char* name : {"devices.card.dpiPicker", "devices.card.pollingRatePicker"}) {
    SCOPED_TRACE(name);
    auto* picker = findNamed<ui::IntegerPicker>(page, name);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    const auto shown = picker->shownTag();
    wheelOver(picker);
    picker->setFocus(Qt::MouseFocusReason);
    wheelOver(picker);
    harness.run();
    EXPECT_EQ(picker->shownTag(), shown);
  }
  EXPECT_TRUE(driver->writes().empty()) << "no setDPI, no polling rate from a wheel notch";
}

// Every control of the window that changes a value on the wheel carries a
// guard: the Features page with every card open, General, and a mouse with
// lighting on the Devices page.
class EveryControlInTheWindow : public HardwareControlsTest {};

TEST_F(EveryControlInTheWindow, IsGuarded) {
  publish([](auto& facts) {
    facts.dpi = 800;
    facts.dpiOptions = std::vector<std::int64_t>{400, 800};
    facts.pollingRateHz = 500;
    facts.lightingZones =
        std::vector<MouseLightingZone>{lightingZone(1, "Logo", MouseLightingEffect::breathing)};
  });
  auto& state = *harness.appState;
  state.fixDoubleClicksEnabled = true;
  state.targetedButtons = std::vector<TargetButton>{TargetButton{25, 3, 60}};
  state.cmdScrollZoomEnabled = true;
  state.cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
  state.smoothScrollEnabled = true;
  state.shiftHorizontalScrollEnabled = true;
  harness.show();
  harness.view->state().expandedLightingDeviceIDs.insert(id);
  harness.view->setSelectedSection(ui::MainSection::devices);
  harness.devices->setLiveUpdateDeviceID(id);
  harness.run();
  int checked = 0;
  for (QWidget* widget : harness.root().findChildren<QWidget*>()) {
    const bool valueControl = (qobject_cast<QAbstractSlider*>(widget) != nullptr &&
                               qobject_cast<QScrollBar*>(widget) == nullptr) ||
                              qobject_cast<QComboBox*>(widget) != nullptr ||
                              qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
                              qobject_cast<ui::SegmentedControl*>(widget) != nullptr ||
                              qobject_cast<ui::Stepper*>(widget) != nullptr;
    if (!valueControl) continue;
    ++checked;
    EXPECT_TRUE(ui::guardedWheelUse(widget).has_value()) << widget->objectName().toStdString();
    EXPECT_NE(widget->focusPolicy(), Qt::WheelFocus) << widget->objectName().toStdString();
    if (qobject_cast<ui::IntegerPicker*>(widget) != nullptr) {
      EXPECT_EQ(ui::guardedWheelUse(widget), ui::WheelUse::never)
          << widget->objectName().toStdString();
    }
  }
  EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace clikora::testing
