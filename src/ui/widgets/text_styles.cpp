#include "ui/widgets/text_styles.hpp"

#include <QApplication>
#include <QWidget>

namespace clikora::ui {

namespace {

constexpr qreal kBodyPoints = 13.0;

}  // namespace

QFont systemFont(qreal points, QFont::Weight weight) {
  QFont font = QApplication::font();
  const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  font.setPointSizeF(base * points / kBodyPoints);
  font.setWeight(weight);
  return font;
}

QFont textFont(TextStyle style) {
  switch (style) {
    case TextStyle::title2:
      return systemFont(17, QFont::DemiBold);
    case TextStyle::headline:
      return systemFont(13, QFont::DemiBold);
    case TextStyle::body:
      return systemFont(13);
    case TextStyle::subheadline:
      return systemFont(11);
    case TextStyle::caption:
      return systemFont(10);
  }
  return systemFont(13);
}

QColor accentColor(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor secondaryTextColor(const QPalette& palette) {
  return palette.color(QPalette::PlaceholderText);
}

void makeSecondary(QWidget* label) {
  // Labels draw with their foreground role, which every palette sets.
  label->setForegroundRole(QPalette::PlaceholderText);
}

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor warningColor() {
  return {0xFF, 0x95, 0x00};
}

}  // namespace clikora::ui
