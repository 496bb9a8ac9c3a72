/*
 * Paints nothing and sizes itself from its layout, so its child widgets are all it shows. Each
 * child widget added is made transparent to the mouse, so presses anywhere in its rectangle reach
 * the button.
 */
#include "ui/devices/plain_button.hpp"

#include <QChildEvent>
#include <QLayout>

namespace clikora::ui {

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

QSize PlainButton::sizeHint() const {
  // Without a layout, both size hints are an invalid QSize.
  return layout() != nullptr ? layout()->sizeHint() : QSize();
}

QSize PlainButton::minimumSizeHint() const {
  return layout() != nullptr ? layout()->minimumSize() : QSize();
}

void PlainButton::paintEvent(QPaintEvent* /*event*/) {}

void PlainButton::childEvent(QChildEvent* event) {
  // What it shows never takes a click from it.
  if (event->added() && event->child()->isWidgetType())
    static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
  QAbstractButton::childEvent(event);
}

}  // namespace clikora::ui
