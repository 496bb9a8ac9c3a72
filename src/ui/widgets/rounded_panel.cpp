#include "ui/widgets/rounded_panel.hpp"

#include <QPainter>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

// The separator colour (the text colour, faint), a little lighter still.
QColor hairlineColor(const QPalette& palette) {
  return withOpacity(palette.color(QPalette::WindowText), 0.18 * 0.7);
}

}  // namespace

RoundedPanel::RoundedPanel(qreal radius, qreal fillOpacity, QWidget* parent)
    : QWidget(parent), radius_(radius), fillOpacity_(fillOpacity) {}

void RoundedPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(hairlineColor(palette()), 1));
  painter.setBrush(withOpacity(palette().color(QPalette::Base), fillOpacity_));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace clikora::ui
