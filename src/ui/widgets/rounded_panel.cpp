/*
 * Paints a rounded rectangle with the constructor's radius. It has a one-pixel outline in the
 * separator colour and is filled with the palette's Base colour at fillOpacity.
 */
#include "ui/widgets/rounded_panel.hpp"

#include <QPainter>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

RoundedPanel::RoundedPanel(qreal radius, qreal fillOpacity, QWidget* parent)
    : QWidget(parent), radius_(radius), fillOpacity_(fillOpacity) {}

void RoundedPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(separatorColor(palette()), 1));
  painter.setBrush(withOpacity(palette().color(QPalette::Base), fillOpacity_));
  // The half-pixel inset centres the one-pixel pen on pixel rows, so the outline stays inside the
  // widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace clikora::ui
