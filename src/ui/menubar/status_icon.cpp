#include "ui/menubar/status_icon.hpp"

#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include "ui/symbols/symbol_registry.hpp"

namespace clikora::ui {
namespace {

// Each layer's place in points, measured from the top left of the 18-point image;
// the badge reaches one point below the bottom edge and is cut there.
const QRectF kMouseBounds(0, 2, 14, 14);
const QRectF kBadgeBounds(7, 8, 11, 11);

}  // namespace

QImage StatusIconPainter::image(bool active, const QColor& color) {
  const int pixels = static_cast<int>(pointSize * pixelRatio);
  QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(pixelRatio);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A symbol the registry lacks is left out; the other layer is still drawn.
  SymbolRegistry::paint(painter, kMouseBounds, active ? "computermouse.fill" : "computermouse",
                        color);
  SymbolRegistry::paint(painter, kBadgeBounds,
                        active ? "checkmark.circle.fill" : "xmark.circle.fill", color);
  return canvas;
}

QIcon StatusIconPainter::icon(bool active, const QColor& color) {
  return QIcon(QPixmap::fromImage(image(active, color)));
}

}  // namespace clikora::ui
