#include "ui/widgets/eliding_line_edit.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace clikora::ui {

namespace {

// The line edit's own space between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;
// How wide the fade at an edge the text runs past is.
constexpr int kFadeWidth = 16;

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

Qt::Edges ElidingLineEdit::fadedEdges() const {
  if (!hasFocus() || echoMode() != QLineEdit::Normal) return {};
  const QRect line = lineRect();
  const QFontMetricsF metrics(font());
  // The line edit scrolls its text to keep the cursor in view: where the text
  // starts follows from where the cursor is drawn.
  const qreal cursorX = QRectF(cursorRect()).center().x();
  const qreal start = cursorX - metrics.horizontalAdvance(text().left(cursorPosition()));
  const qreal end = start + metrics.horizontalAdvance(text());
  Qt::Edges edges;
  if (start < line.left() - 1) edges |= Qt::LeftEdge;
  if (end > line.right() + 2) edges |= Qt::RightEdge;
  return edges;
}

void ElidingLineEdit::fadeEdges(QPainter& painter) const {
  const Qt::Edges edges = fadedEdges();
  if (edges == Qt::Edges()) return;
  // The colour behind the text: the field's own, or the window's through a
  // transparent one.
  QColor behind = palette().color(QPalette::Base);
  if (behind.alpha() < 255) behind = palette().color(QPalette::Window);
  QColor clear = behind;
  clear.setAlpha(0);
  const QRect line = lineRect().adjusted(-kHorizontalMargin, 0, kHorizontalMargin, 0);
  const auto fade = [&](int from, int to) {
    QLinearGradient gradient(from, 0, to, 0);
    gradient.setColorAt(0, behind);
    gradient.setColorAt(1, clear);
    painter.fillRect(QRect(std::min(from, to), line.top(), kFadeWidth, line.height()), gradient);
  };
  if (edges & Qt::LeftEdge) fade(line.left(), line.left() + kFadeWidth);
  if (edges & Qt::RightEdge) fade(line.right() + 1, line.right() + 1 - kFadeWidth);
}

void ElidingLineEdit::paintEvent(QPaintEvent* event) {
  if (!elides()) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    fadeEdges(painter);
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
