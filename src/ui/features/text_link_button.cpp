/*
 * Draws a flat button that shows only its text, left-aligned in the secondary text colour. The
 * enter and leave events set hovered_ and repaint, and the paint underlines the text while
 * hovered_ is set.
 */
#include "ui/features/text_link_button.hpp"

#include <QPainter>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

TextLinkButton::TextLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setFont(textFont(TextStyle::caption));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLinkButton::sizeHint() const {
  // The text's advance and the font's height, each plus 2 px.
  return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2};
}

void TextLinkButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QFont font = this->font();
  // The underline is decided on every paint from hovered_.
  font.setUnderline(hovered_);
  painter.setFont(font);
  painter.setPen(secondaryTextColor(palette()));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void TextLinkButton::enterEvent(QEnterEvent* event) {
  // The base handler runs first, then the flag changes and update() schedules a repaint.
  QAbstractButton::enterEvent(event);
  hovered_ = true;
  update();
}

void TextLinkButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovered_ = false;
  update();
}

}  // namespace clikora::ui
