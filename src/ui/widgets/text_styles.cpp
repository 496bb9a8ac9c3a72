/*
 * Derives the window's fonts and colours from the application font and the current palette. Font
 * sizes scale from a 13-point body design to whatever size the application font has. Each colour
 * starts from a palette role and goes to platform::strengthened along with a stronger colour, the
 * backgrounds it must stand on and a minimum contrast ratio. The monospaced family is probed once
 * per process by measuring glyph advances.
 */
#include "ui/widgets/text_styles.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

#include "platform/qt/qt_theme.hpp"

namespace clikora::ui {

namespace {

constexpr qreal kBodyPoints = 13.0;
// WCAG AA for text, and for symbols and other marks that carry meaning.
constexpr double kTextContrast = 4.5;
constexpr double kSymbolContrast = 3.0;
// Dividers start this faint and are strengthened until they show.
constexpr qreal kSeparatorOpacity = 0.12;
constexpr double kSeparatorContrast = 1.5;

// Families that are monospaced by design, tried after the system's fixed font;
// some (Noto Sans Mono among them) are not reported fixed-pitch by fontconfig.
constexpr const char* kMonospacedFamilies[] = {
    "DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Ubuntu Mono", "Cascadia Mono",
    "Source Code Pro",  "Hack",           "Courier New"};

QFont resized(QFont font, const QFont& sized) {
  font.setPointSizeF(sized.pointSizeF());
  font.setWeight(sized.weight());
  return font;
}

}  // namespace

QFont systemFont(qreal points, QFont::Weight weight) {
  QFont font = QApplication::font();
  // A font sized in pixels reports pointSizeF() as -1, so 10 points is used then. Example: an
  // 11-point application font at points 17 gives 11 × 17 / 13 ≈ 14.4 points.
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
  // Reached only for a value outside the enumerators, such as one cast from an integer; body size
  // is the fallback.
  return systemFont(13);
}

QColor accentColor(const QPalette& palette) {
  return platform::strengthened(
      palette.color(QPalette::Active, QPalette::Highlight), palette.color(QPalette::WindowText),
      {palette.color(QPalette::Window), cardFillColor(palette)}, kSymbolContrast);
}

QColor accentTextColor(const QPalette& palette) {
  return platform::strengthened(accentColor(palette), palette.color(QPalette::WindowText),
                                {palette.color(QPalette::Window), cardFillColor(palette)},
                                kTextContrast);
}

QColor secondaryTextColor(const QPalette& palette) {
  // The palettes come legible from the theme; this holds for any other too.
  return platform::strengthened(
      palette.color(QPalette::PlaceholderText), palette.color(QPalette::WindowText),
      {palette.color(QPalette::Window), palette.color(QPalette::Base), cardFillColor(palette)},
      kTextContrast);
}

QColor chevronColor(const QPalette& palette) {
  const QColor secondary = secondaryTextColor(palette);
  // The starting point is the secondary colour at half its alpha, and the full secondary colour is
  // passed as the stronger colour.
  return platform::strengthened(withOpacity(secondary, 0.5), secondary,
                                {palette.color(QPalette::Window), cardFillColor(palette)},
                                kSymbolContrast);
}

QColor separatorColor(const QPalette& palette) {
  const QColor text = palette.color(QPalette::WindowText);
  return platform::strengthened(withOpacity(text, kSeparatorOpacity), text,
                                {palette.color(QPalette::Window), cardFillColor(palette)},
                                kSeparatorContrast);
}

QColor cardFillColor(const QPalette& palette) {
  return platform::cardSurface(palette);
}

void makeSecondary(QWidget* label) {
  // Labels draw with their foreground role, which every palette sets.
  label->setForegroundRole(QPalette::PlaceholderText);
}

bool hasFixedAdvance(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
  // The advance of '0' is the reference; a font that gives zero or less for it is treated as not
  // fixed.
  if (advance <= 0) return false;
  // Narrow and wide glyphs, punctuation and underscore: one of them differing from '0' by more
  // than 0.01 means proportional spacing.
  for (const QChar sample : QStringLiteral("1iW.M-_lm8")) {
    if (std::abs(metrics.horizontalAdvance(sample) - advance) > 0.01) return false;
  }
  return true;
}

QFont monospacedFont(const QFont& sized) {
  // The fonts installed do not change while the program runs: choose once.
  static const QString family = [] {
    QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    system.setStyleHint(QFont::TypeWriter);
    // The system's fixed font is kept if it measures fixed; otherwise the listed families are
    // tried in order. The system family is the last resort, even when it failed the test.
    if (hasFixedAdvance(system)) return system.family();
    for (const char* name : kMonospacedFamilies) {
      QFont candidate(QString::fromLatin1(name));
      candidate.setStyleHint(QFont::TypeWriter);
      if (hasFixedAdvance(candidate)) return candidate.family();
    }
    return system.family();
  }();
  QFont font(family);
  font.setStyleHint(QFont::TypeWriter);
  // Only the family and style hint come from the probe; size and weight come from `sized`.
  return resized(font, sized);
}

QFont monospacedFont(TextStyle style, QFont::Weight weight) {
  QFont sized = textFont(style);
  sized.setWeight(weight);
  return monospacedFont(sized);
}

QColor withOpacity(QColor color, qreal opacity) {
  // Multiplies the alpha rather than setting it: a colour at alpha 0.5 with opacity 0.4 ends at
  // 0.2.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor warningColor() {
  return {0xFF, 0x95, 0x00};
}

}  // namespace clikora::ui
