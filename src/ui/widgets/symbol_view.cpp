/*
 * Keeps a symbol name and one of two tint sources, and paints through the symbol registry on each
 * paint event, at 40% opacity while the widget is disabled.
 */
#include "ui/widgets/symbol_view.hpp"

#include <QPainter>
#include <utility>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

SymbolView::SymbolView(std::string_view name, int size, std::optional<QColor> color,
                       QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(std::string_view name) {
  if (name_ == name) return;
  name_ = std::string(name);
  update();
}

void SymbolView::setColor(std::optional<QColor> color) {
  color_ = color;
  // The two tint sources exclude each other; once the function is cleared, paintEvent uses color_
  // and then the window text colour.
  paletteTint_ = nullptr;
  update();
}

void SymbolView::setPaletteTint(PaletteTint tint) {
  paletteTint_ = std::move(tint);
  color_.reset();
  update();
}

void SymbolView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor tint = paletteTint_ ? paletteTint_(palette())
                                   : color_.value_or(palette().color(QPalette::WindowText));
  SymbolRegistry::paint(painter, rect(), name_, isEnabled() ? tint : withOpacity(tint, 0.4));
}

}  // namespace clikora::ui
