/*
 * Paints two plain backgrounds in the palette's Base colour. The first is a 30-pixel circle
 * holding a centred 15-pixel symbol in the window text colour. The second is a rounded rectangle
 * with 7-pixel corners, sized to whatever its layout gives it. Both read their colours at paint
 * time, so a palette change appears on the next repaint.
 */
#include "ui/features/circle_icon.hpp"

#include <QPainter>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kDiameter = 30;
constexpr int kSymbolSize = 15;
constexpr qreal kValueWellRadius = 7.0;

}  // namespace

CircleIcon::CircleIcon(std::string_view systemName, QWidget* parent)
    : QWidget(parent), systemName_(systemName) {
  setFixedSize(kDiameter, kDiameter);
}

void CircleIcon::setSystemName(std::string_view systemName) {
  // An unchanged name skips the repaint.
  if (systemName_ == systemName) return;
  systemName_ = std::string(systemName);
  update();
}

void CircleIcon::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawEllipse(QRectF(rect()));
  QRectF symbol(0, 0, kSymbolSize, kSymbolSize);
  // Centring a 15-pixel square in the 30-pixel circle leaves 7.5 pixels on each side.
  symbol.moveCenter(QRectF(rect()).center());
  SymbolRegistry::paint(painter, symbol, systemName_, palette().color(QPalette::WindowText));
}

ValueWell::ValueWell(QWidget* parent) : QWidget(parent) {}

void ValueWell::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawRoundedRect(QRectF(rect()), kValueWellRadius, kValueWellRadius);
}

}  // namespace clikora::ui
