#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace clikora::ui {

// The status item's icon: 18 × 18 points drawn at twice that, a mouse with an
// on/off badge at its lower right ("checkmark.circle.fill" while the input
// features run, "xmark.circle.fill" otherwise), all in one colour.
class StatusIconPainter {
 public:
  static constexpr int pointSize = 18;
  static constexpr qreal pixelRatio = 2.0;

  [[nodiscard]] static QImage image(bool active, const QColor& color);
  [[nodiscard]] static QIcon icon(bool active, const QColor& color);
};

}  // namespace clikora::ui
