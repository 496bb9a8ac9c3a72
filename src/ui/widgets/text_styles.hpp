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

// The accent colour of a palette, for symbols and fills: at least 3:1 on the
// window and on a card.
[[nodiscard]] QColor accentColor(const QPalette& palette);
// Text in the accent colour: at least 4.5:1 on the window and on a card.
[[nodiscard]] QColor accentTextColor(const QPalette& palette);
// Text of lesser importance: explanations, captions. At least 4.5:1 on the
// window, the base and a card.
[[nodiscard]] QColor secondaryTextColor(const QPalette& palette);
// A chevron or other small mark of lesser importance: the secondary colour at
// half strength, or as much stronger as 3:1 on the window and a card needs.
[[nodiscard]] QColor chevronColor(const QPalette& palette);
// Dividers and hairlines: faint, yet visible (1.5:1) on the window and a card.
[[nodiscard]] QColor separatorColor(const QPalette& palette);
// The fill of a card on a page.
[[nodiscard]] QColor cardFillColor(const QPalette& palette);
// Draws a label in the secondary text colour, following palette changes.
void makeSecondary(QWidget* label);
// A text style in the monospaced design, for values that change under the eye
// or are read character by character: a font that really has one advance for
// every character, whatever "monospace" resolves to on this machine.
[[nodiscard]] QFont monospacedFont(const QFont& sized);
[[nodiscard]] QFont monospacedFont(TextStyle style, QFont::Weight weight = QFont::Normal);
// Whether the font's characters all take the same advance.
[[nodiscard]] bool hasFixedAdvance(const QFont& font);
// `color` at `opacity` (0 to 1).
[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);
// The orange of warnings, readable in light and dark palettes.
[[nodiscard]] QColor warningColor();

}  // namespace clikora::ui
