/*
 * Measures and paints a clickable row. A symbol sits in a 22-wide slot at the left, the title and
 * an optional notice line in the caption font are stacked after it, and a stroked chevron sits at
 * the right edge. sizeHint and paintEvent use the same constants and font metrics, so the size it
 * asks for fits what paint draws. setNotice changes the second line and asks for a new layout as
 * well as a repaint, because a notice adds height and can add width.
 */
#include "ui/widgets/chevron_row.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kVerticalPadding = 12;
constexpr int kIconWidth = 22;
constexpr int kIconSize = 16;
constexpr int kSpacing = 8;
constexpr int kChevronSize = 10;
constexpr int kLineSpacing = 2;
// The chevron's stroke: bold, so the small mark has pixels of its full colour
// (the symbol's own hairline at this size is all antialiasing, and reads faint).
constexpr qreal kChevronStroke = 1.7;

// A bold right-pointing chevron filling the middle of `box`.
void paintChevron(QPainter& painter, const QRectF& box, const QColor& color) {
  // For the 10-point box, half is 2.8, so the mark is 5.6 tall and 2.8 wide. Shifting the tip
  // right by half/2 makes it run from centre-1.4 to centre+1.4, centred across the box.
  const qreal half = box.height() * 0.28;
  const QPointF tip(box.center().x() + half / 2, box.center().y());
  QPainterPath chevron;
  chevron.moveTo(tip.x() - half, tip.y() - half);
  chevron.lineTo(tip);
  chevron.lineTo(tip.x() - half, tip.y() + half);
  // Saving and restoring keeps the bold pen and empty brush from carrying over to the text drawn
  // afterwards.
  painter.save();
  painter.setPen(QPen(color, kChevronStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(chevron);
  painter.restore();
}

}  // namespace

ChevronRow::ChevronRow(const QString& title, std::string icon, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChevronRow::setNotice(const QString& notice) {
  // Setting the same notice again costs no relayout or repaint.
  if (notice == notice_) return;
  notice_ = notice;
  // A notice adds a line and may widen the hint, so the layout must ask for the size again.
  updateGeometry();
  update();
}

QSize ChevronRow::sizeHint() const {
  const QFontMetrics caption(textFont(TextStyle::caption));
  // For example, with a 16-high title line and a 13-high caption line, a row with a notice is
  // max(16+2+13, 16)+24 = 55 tall.
  int textHeight = fontMetrics().height();
  int textWidth = fontMetrics().horizontalAdvance(text());
  if (!notice_.isEmpty()) {
    textHeight += kLineSpacing + caption.height();
    textWidth = std::max(textWidth, caption.horizontalAdvance(notice_));
  }
  // Width is icon slot + gap + widest line + gap + chevron, that is 22+8+text+8+10.
  return {kIconWidth + kSpacing + textWidth + kSpacing + kChevronSize,
          std::max(textHeight, kIconSize) + 2 * kVerticalPadding};
}

// Any point in the widget's rectangle counts as on the button, so a press on the padding, symbol
// or chevron clicks it too.
bool ChevronRow::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void ChevronRow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  const QRect bounds = rect();
  SymbolRegistry::paint(painter,
                        QRectF(0, (bounds.height() - kIconSize) / 2.0, kIconWidth, kIconSize),
                        icon_, accentColor(colors));
  // QRect::right() is one less than the edge, so right()+1 puts the chevron box flush with the
  // trailing edge.
  const QRectF chevron(bounds.right() + 1 - kChevronSize, (bounds.height() - kChevronSize) / 2.0,
                       kChevronSize, kChevronSize);
  paintChevron(painter, chevron, chevronColor(colors));

  const int textLeft = kIconWidth + kSpacing;
  // The text gets whatever lies between the icon's gap and the chevron's gap, and both lines are
  // elided to this width.
  const int textWidth = static_cast<int>(chevron.left()) - kSpacing - textLeft;
  const QFont caption = textFont(TextStyle::caption);
  const QFontMetrics captionMetrics(caption);
  const int blockHeight =
      fontMetrics().height() + (notice_.isEmpty() ? 0 : kLineSpacing + captionMetrics.height());
  // Centres the one- or two-line block vertically; the text rectangles start from this top.
  int top = (bounds.height() - blockHeight) / 2;

  // While pressed, the title switches to the placeholder colour as press feedback.
  painter.setPen(colors.color(isDown() ? QPalette::PlaceholderText : QPalette::WindowText));
  painter.drawText(QRect(textLeft, top, textWidth, fontMetrics().height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textWidth));
  if (notice_.isEmpty()) return;
  // The notice starts below the title line plus the 2-point line gap, matching blockHeight.
  top += fontMetrics().height() + kLineSpacing;
  painter.setFont(caption);
  painter.setPen(accentTextColor(colors));
  painter.drawText(QRect(textLeft, top, textWidth, captionMetrics.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   captionMetrics.elidedText(notice_, Qt::ElideRight, textWidth));
}

}  // namespace clikora::ui
