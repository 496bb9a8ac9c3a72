/*
 * Takes the point size of the given text style and applies it, with the weight, to the system's
 * fixed-pitch font.
 */
#include "ui/features/feature_fonts.hpp"

#include <QFontDatabase>

namespace clikora::ui {

QFont monospacedFont(TextStyle style, QFont::Weight weight) {
  const QFont sized = textFont(style);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(sized.pointSizeF());
  font.setWeight(weight);
  return font;
}

}  // namespace clikora::ui
