/*
 * Paints a rounded button in the accent colour, with its symbol and text centred together as one
 * block. sizeHint and paintEvent compute the same content width: the text's advance, plus the
 * symbol, plus a gap only when there is both a symbol and text. The size policy is fixed, so the
 * button stays at its hint.
 */
#include "ui/widgets/prominent_button.hpp"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 5;
constexpr int kSymbolSize = 13;
constexpr int kSymbolGap = 5;
constexpr qreal kCornerRadius = 6.0;

}  // namespace

ProminentButton::ProminentButton(const QString& text, std::string_view symbol, QWidget* parent)
    : QPushButton(text, parent), symbol_(symbol) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProminentButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = metrics.horizontalAdvance(text());
  // For example, 40-wide text with a symbol gives 40+13+5 = 58; with 12 padding on each side the
  // button is 82 wide.
  if (!symbol_.empty()) width += kSymbolSize + (text().isEmpty() ? 0 : kSymbolGap);
  const int height = std::max(metrics.height(), kSymbolSize) + 2 * kVerticalPadding;
  // A lone symbol gets a square-ish button.
  const int padding = text().isEmpty() ? kVerticalPadding + 2 : kHorizontalPadding;
  return {width + 2 * padding, height};
}

void ProminentButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = accentColor(palette());
  // darker(120) divides the colour's value by 1.2 while pressed.
  if (isDown()) fill = fill.darker(120);
  // The disabled fade is applied after the pressed darkening, so both can apply at once.
  if (!isEnabled()) fill = withOpacity(fill, 0.4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // The half-pixel inset keeps the antialiased edge inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                          kCornerRadius);

  QColor ink = palette().color(QPalette::HighlightedText);
  if (!isEnabled()) ink = withOpacity(ink, 0.7);
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text());
  const bool hasSymbol = !symbol_.empty();
  const int contentWidth =
      textWidth + (hasSymbol ? kSymbolSize + (text().isEmpty() ? 0 : kSymbolGap) : 0);
  // The symbol and text block is centred by its total width.
  int x = (width() - contentWidth) / 2;
  if (hasSymbol) {
    SymbolRegistry::paint(
        painter, QRectF(x, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize), symbol_, ink);
    // The gap is added even without text, but then the text step below is skipped.
    x += kSymbolSize + kSymbolGap;
  }
  if (!text().isEmpty()) {
    painter.setPen(ink);
    painter.setFont(font());
    // The rectangle gives one pixel beyond the measured advance.
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
  }
  // The style draws its own focus frame over the fill.
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

}  // namespace clikora::ui
