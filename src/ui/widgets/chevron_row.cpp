#include "ui/widgets/chevron_row.hpp"

#include <QPainter>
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

}  // namespace

ChevronRow::ChevronRow(const QString& title, std::string icon, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChevronRow::setNotice(const QString& notice) {
  if (notice == notice_) return;
  notice_ = notice;
  updateGeometry();
  update();
}

QSize ChevronRow::sizeHint() const {
  const QFontMetrics caption(textFont(TextStyle::caption));
  int textHeight = fontMetrics().height();
  int textWidth = fontMetrics().horizontalAdvance(text());
  if (!notice_.isEmpty()) {
    textHeight += kLineSpacing + caption.height();
    textWidth = std::max(textWidth, caption.horizontalAdvance(notice_));
  }
  return {kIconWidth + kSpacing + textWidth + kSpacing + kChevronSize,
          std::max(textHeight, kIconSize) + 2 * kVerticalPadding};
}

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
  const QRectF chevron(bounds.right() + 1 - kChevronSize, (bounds.height() - kChevronSize) / 2.0,
                       kChevronSize, kChevronSize);
  SymbolRegistry::paint(painter, chevron, "chevron.right",
                        withOpacity(secondaryTextColor(colors), 0.5));

  const int textLeft = kIconWidth + kSpacing;
  const int textWidth = static_cast<int>(chevron.left()) - kSpacing - textLeft;
  const QFont caption = textFont(TextStyle::caption);
  const QFontMetrics captionMetrics(caption);
  const int blockHeight =
      fontMetrics().height() + (notice_.isEmpty() ? 0 : kLineSpacing + captionMetrics.height());
  int top = (bounds.height() - blockHeight) / 2;

  painter.setPen(colors.color(isDown() ? QPalette::PlaceholderText : QPalette::WindowText));
  painter.drawText(QRect(textLeft, top, textWidth, fontMetrics().height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textWidth));
  if (notice_.isEmpty()) return;
  top += fontMetrics().height() + kLineSpacing;
  painter.setFont(caption);
  painter.setPen(accentColor(colors));
  painter.drawText(QRect(textLeft, top, textWidth, captionMetrics.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   captionMetrics.elidedText(notice_, Qt::ElideRight, textWidth));
}

}  // namespace clikora::ui
