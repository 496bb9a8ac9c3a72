#include "ui/widgets/eliding_line_edit.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace clikora::ui {

namespace {

// The line edit's own space between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;

}  // namespace

QRect ElidingLineEdit::lineRect() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                             .marginsRemoved(textMargins());
  const int lineHeight = fontMetrics().height();
  const int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
  return {contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin,
          lineHeight};
}

bool ElidingLineEdit::elides() const {
  return !hasFocus() && echoMode() == QLineEdit::Normal &&
         fontMetrics().horizontalAdvance(text()) > lineRect().width();
}

QString ElidingLineEdit::shownText() const {
  if (!elides()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, lineRect().width());
}

void ElidingLineEdit::paintEvent(QPaintEvent* event) {
  if (!elides()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(palette().color(QPalette::Text));
  const Qt::Alignment horizontal =
      QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask);
  painter.drawText(lineRect(), static_cast<int>(horizontal | Qt::AlignTop), shownText());
}

}  // namespace clikora::ui
