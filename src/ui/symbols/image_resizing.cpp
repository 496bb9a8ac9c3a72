/*
 * Two QPainter helpers: resizedImage draws a source into a fresh transparent canvas of a given
 * size, and templateImage recolours an image's opaque parts.
 */
#include "ui/symbols/image_resizing.hpp"

#include <QPainter>

namespace clikora::ui {

QImage resizedImage(const QImage& source, QSizeF size, qreal devicePixelRatio) {
  QImage result((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  result.setDevicePixelRatio(devicePixelRatio);
  // A null source or a zero-sized target still returns the transparent canvas.
  if (source.isNull() || result.isNull()) return result;
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QRectF(QPointF(0, 0), size), source, QRectF(source.rect()));
  return result;
}

QImage templateImage(QImage image, const QColor& color) {
  if (image.isNull()) return image;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // Device-independent units, because the painter applies the image's ratio: a 32-pixel image at
  // ratio 2 fills 16 by 16.
  painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
  return image;
}

}  // namespace clikora::ui
