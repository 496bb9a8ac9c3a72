#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace clikora::ui {

// The text styles of the window, scaled from the application font (which stands
// for the 13-point body text): title of a page, card headline, body, the smaller
// explanation styles.
enum class TextStyle { title2, headline, body, subheadline, caption };

[[nodiscard]] QFont textFont(TextStyle style);
// The body font at `points` on the 13-point scale, with a weight.
[[nodiscard]] QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// The accent colour of a palette.
[[nodiscard]] QColor accentColor(const QPalette& palette);
// Text of lesser importance: explanations, captions.
[[nodiscard]] QColor secondaryTextColor(const QPalette& palette);
// Draws a label in the secondary text colour, following palette changes.
void makeSecondary(QWidget* label);
// `color` at `opacity` (0 to 1).
[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);
// The orange of warnings, readable in light and dark palettes.
[[nodiscard]] QColor warningColor();

}  // namespace clikora::ui
