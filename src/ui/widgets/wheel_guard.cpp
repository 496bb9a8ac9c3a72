#include "ui/widgets/wheel_guard.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QWheelEvent>
#include <QWidget>

namespace clikora::ui {

namespace {

// An event filter owned by the control it guards.
class WheelGuard final : public QObject {
 public:
  WheelGuard(QWidget* control, WheelUse use) : QObject(control), use_(use) {}

  [[nodiscard]] WheelUse use() const { return use_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::FocusIn) {
      // Focus the window hands out on its own (the first control of a page when
      // it opens) is no choice of the user's: only a click or Tab counts.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      chosen_ = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
      return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      // A click on a control that already had focus chooses it just the same.
      chosen_ = true;
      return false;
    }
    if (event->type() == QEvent::FocusOut) {
      chosen_ = false;
      return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto* control = static_cast<QWidget*>(watched);
    if (use_ == WheelUse::whenFocused && chosen_ && holdsFocus(*control)) return false;
    scrollPage(*control, *static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
  }

 private:
  static bool holdsFocus(const QWidget& control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &control || control.isAncestorOf(focus));
  }

  // The nearest scroll area whose content holds the control (not its scroll bars).
  static QAbstractScrollArea* enclosingArea(const QWidget& control) {
    for (QWidget* up = control.parentWidget(); up != nullptr; up = up->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(up);
      if (area != nullptr && area->viewport()->isAncestorOf(&control)) return area;
    }
    return nullptr;
  }

  static void scrollPage(const QWidget& control, const QWheelEvent& wheel) {
    QAbstractScrollArea* area = enclosingArea(control);
    if (area == nullptr) return;
    QWidget* viewport = area->viewport();
    QWheelEvent forwarded(control.mapTo(viewport, wheel.position()), wheel.globalPosition(),
                          wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                          wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source());
    QCoreApplication::sendEvent(viewport, &forwarded);
  }

  WheelUse use_;
  bool chosen_ = false;  // the user gave the control its focus
};

// The control's guard; a plain QObject lookup would not tell it from other children.
WheelGuard* guardOf(const QWidget& control) {
  for (QObject* child : control.children())
    if (auto* guard = dynamic_cast<WheelGuard*>(child)) return guard;
  return nullptr;
}

}  // namespace

void guardWheel(QWidget* control, WheelUse use) {
  if (control == nullptr) return;
  if (WheelGuard* existing = guardOf(*control)) {
    control->removeEventFilter(existing);
    delete existing;
  }
  control->installEventFilter(new WheelGuard(control, use));
  // Focus from the wheel would let the next notch change the value.
  if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
}

std::optional<WheelUse> guardedWheelUse(const QWidget* control) {
  if (control == nullptr) return std::nullopt;
  const WheelGuard* guard = guardOf(*control);
  if (guard == nullptr) return std::nullopt;
  return guard->use();
}

}  // namespace clikora::ui
