#pragma once

#include <optional>

class QWidget;

namespace clikora::ui {

// When a settings control may take the mouse wheel.
enum class WheelUse {
  // Only while it has the keyboard focus the user gave it by a click or Tab;
  // otherwise the notch scrolls the page.
  whenFocused,
  // Never: a control that writes to the mouse's hardware passes every notch on.
  never,
};

// Keeps a stray wheel notch from changing a setting. Installed on a slider, a
// picker, a segmented control or a stepper, it hands a wheel event the control
// may not take to the scroll area the control sits in, so the page scrolls and
// the value stays; without such an area the notch is dropped. The wheel no
// longer gives the control keyboard focus either, since that would let the very
// next notch through.
void guardWheel(QWidget* control, WheelUse use = WheelUse::whenFocused);

// How the control takes the wheel; none when it is not guarded.
[[nodiscard]] std::optional<WheelUse> guardedWheelUse(const QWidget* control);

}  // namespace clikora::ui
