/*
 * Builds the light and dark palettes and the colour arithmetic that keeps secondary text legible.
 * relativeLuminance linearizes each sRGB channel and weights it as WCAG 2 defines, and
 * contrastRatio composites the foreground onto the background before comparing luminances.
 * strengthened walks ink toward a stronger colour with blended until it clears the minimum on
 * every surface. withLegibleText applies that to the placeholder colour against the window, the
 * base and cardSurface's fill, and appearancePalette passes both standard palettes through it.
 */
#include "platform/qt/qt_theme.hpp"

#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <memory>

namespace clikora::platform {

namespace {

// Text of lesser importance reads at this contrast at least (WCAG AA).
constexpr double kTextContrast = 4.5;
// How far a card's fill lies from the window colour toward the text colour.
constexpr qreal kCardTint = 0.035;

double linearChannel(float channel) {
  return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
         0.0722 * linearChannel(rgb.blueF());
}

// Colours set without a group apply to every group; only the three text roles get a separate
// Disabled colour.
QPalette darkPalette() {
  QPalette dark;
  const QColor window(45, 45, 48);
  const QColor base(30, 30, 32);
  const QColor text(230, 230, 230);
  const QColor secondary(165, 165, 170);
  const QColor disabled(130, 130, 130);
  // Dark enough for white text on a selection, light enough for a symbol on a card.
  const QColor highlight(22, 110, 205);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, secondary);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::red);
  dark.setColor(QPalette::Link, QColor(90, 160, 240));
  dark.setColor(QPalette::Highlight, highlight);
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Light, QColor(70, 70, 74));
  dark.setColor(QPalette::Midlight, QColor(60, 60, 64));
  dark.setColor(QPalette::Mid, QColor(40, 40, 42));
  dark.setColor(QPalette::Dark, QColor(20, 20, 22));
  dark.setColor(QPalette::Shadow, Qt::black);
  dark.setColor(QPalette::Disabled, QPalette::Text, disabled);
  dark.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  return dark;
}

QPalette lightPalette() {
  // The style only lends its standard palette and is deleted on return; without Fusion the default
  // palette is the base.
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  QPalette light = fusion ? fusion->standardPalette() : QPalette();
  // Fusion's blue carries white text at under 4.5:1.
  light.setColor(QPalette::Highlight, QColor(0, 100, 200));
  light.setColor(QPalette::HighlightedText, Qt::white);
  light.setColor(QPalette::Link, QColor(0, 90, 180));
  return light;
}

}  // namespace

double contrastRatio(const QColor& foreground, const QColor& background) {
  const double first = relativeLuminance(composited(foreground, background));
  const double second = relativeLuminance(background);
  // The brighter luminance always goes on top, so the ratio is at least 1; white on black gives (1
  // + 0.05) / (0 + 0.05) = 21.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor composited(const QColor& color, const QColor& background) {
  const QColor top = color.toRgb();
  const QColor bottom = background.toRgb();
  // Source-over blending onto a background taken as opaque, so the result has full alpha; red at
  // alpha 0.5 over black gives red 0.5.
  const float alpha = top.alphaF();
  return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                          top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                          top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

QColor blended(const QColor& from, const QColor& to, qreal amount) {
  const QColor start = from.toRgb();
  const QColor end = to.toRgb();
  const auto mix = [amount](float a, float b) {
    // amount is clamped, so values below 0 or above 1 yield exactly from or to.
    return static_cast<float>(a + (b - a) * std::clamp(amount, 0.0, 1.0));
  };
  return QColor::fromRgbF(mix(start.redF(), end.redF()), mix(start.greenF(), end.greenF()),
                          mix(start.blueF(), end.blueF()), mix(start.alphaF(), end.alphaF()));
}

QColor cardSurface(const QPalette& palette) {
  return composited(
      blended(palette.color(QPalette::Window), palette.color(QPalette::WindowText), kCardTint),
      palette.color(QPalette::Window));
}

QColor strengthened(const QColor& ink, const QColor& strongest,
                    std::initializer_list<QColor> surfaces, double minimum) {
  constexpr int kSteps = 50;
  // Step 0 is ink itself, so ink that already passes comes back unchanged; each step moves a
  // further 1/50, so step 10 lies 20% of the way to strongest.
  for (int step = 0; step <= kSteps; ++step) {
    const QColor candidate = blended(ink, strongest, static_cast<qreal>(step) / kSteps);
    const bool legible = std::all_of(surfaces.begin(), surfaces.end(), [&](const QColor& surface) {
      return contrastRatio(candidate, surface) >= minimum;
    });
    if (legible) return candidate;
  }
  // Reached only when even step 50, which is strongest itself, fails.
  return strongest;
}

QPalette withLegibleText(QPalette palette) {
  // The Disabled group is left as it is.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    const QColor window = palette.color(group, QPalette::Window);
    const QColor secondary = strengthened(
        palette.color(group, QPalette::PlaceholderText), palette.color(group, QPalette::WindowText),
        {window, palette.color(group, QPalette::Base), cardSurface(palette)}, kTextContrast);
    palette.setColor(group, QPalette::PlaceholderText, secondary);
  }
  return palette;
}

QPalette appearancePalette(Appearance appearance) {
  return withLegibleText(appearance == Appearance::light ? lightPalette() : darkPalette());
}

}  // namespace clikora::platform
