/*
 * Paints a borderless tool button that shows only a named symbol from SymbolRegistry, centred and
 * symbolSize wide. InstantPopup opens an attached menu on press.
 */
#include "ui/features/symbol_button.hpp"

#include <QPainter>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

SymbolButton::SymbolButton(std::string_view symbol, int symbolSize, QWidget* parent)
    : QToolButton(parent), symbol_(symbol), symbolSize_(symbolSize) {
  setPopupMode(QToolButton::InstantPopup);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
}

QSize SymbolButton::sizeHint() const {
  // Adds 3 px of padding on each side. A 15 px symbol gives a 21 by 21 hint.
  return {symbolSize_ + 6, symbolSize_ + 6};
}

void SymbolButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor text = palette().color(QPalette::WindowText);
  // While pressed, a faint rounded rect in the text colour is drawn behind the symbol.
  if (isDown()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(text, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
  }
  QRectF symbol(0, 0, symbolSize_, symbolSize_);
  symbol.moveCenter(QRectF(rect()).center());
  // A disabled button draws its symbol at 40% opacity.
  SymbolRegistry::paint(painter, symbol, symbol_, isEnabled() ? text : withOpacity(text, 0.4));
}

}  // namespace clikora::ui
