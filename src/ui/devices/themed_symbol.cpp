/*
 * Draws a registered symbol at a fixed square size and resolves its colour from the palette on
 * every paint, so a theme change shows on the next repaint. The setters repaint only when the
 * value actually changes. The widget ignores the mouse, so clicks pass through to the widget
 * beneath.
 */
#include "ui/devices/themed_symbol.hpp"

#include <QPainter>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

ThemedSymbol::ThemedSymbol(std::string_view name, int size, Tint tint, qreal opacity,
                           QWidget* parent)
    : QWidget(parent), name_(name), size_(size), tint_(tint), opacity_(opacity) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemedSymbol::setSymbol(std::string_view name) {
  if (name_ == name) return;
  name_ = std::string(name);
  update();
}

void ThemedSymbol::setTint(Tint tint) {
  if (tint_ == tint) return;
  tint_ = tint;
  update();
}

QColor ThemedSymbol::color() const {
  switch (tint_) {
    case Tint::secondary:
      return withOpacity(secondaryTextColor(palette()), opacity_);
    case Tint::accent:
      return withOpacity(accentColor(palette()), opacity_);
    case Tint::highlightedText:
      return withOpacity(palette().color(QPalette::HighlightedText), opacity_);
    case Tint::text:
      break;
  }
  // Tint::text breaks out of the switch and takes the window text colour here.
  return withOpacity(palette().color(QPalette::WindowText), opacity_);
}

void ThemedSymbol::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor tint = color();
  // A disabled widget draws its tint through withOpacity at 0.4.
  SymbolRegistry::paint(painter, rect(), name_, isEnabled() ? tint : withOpacity(tint, 0.4));
}

}  // namespace clikora::ui
