#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace clikora::ui {

// A new image of `size` (device-independent pixels, at the pixel ratio) with the
// whole source stretched over it on each axis, smoothly interpolated and drawn
// source-over; the source's proportions are not kept.
[[nodiscard]] QImage resizedImage(const QImage& source, QSizeF size, qreal devicePixelRatio = 1.0);

// The image used as a template: its shape (its opacity) filled with one colour.
[[nodiscard]] QImage templateImage(QImage image, const QColor& color);

}  // namespace clikora::ui
