#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QString>

namespace clikora::ui {

// The two colours of a tray image: the glyph and the outline around it. One of
// the two stands out from any panel, light or dark, so the image stays legible
// whatever colour the tray host paints behind it.
struct OutlineColors {
  QColor glyph;
  QColor outline;

  // A dark glyph in a light outline under a light palette, the other way round
  // under a dark one.
  [[nodiscard]] static OutlineColors forPalette(const QPalette& palette);
};

// `mask`'s shape (its alpha) in the glyph colour inside an outline `radius` pixels
// wide; the result has `mask`'s size, so the shape should leave room for it.
[[nodiscard]] QImage outlinedImage(const QImage& mask, const OutlineColors& colors, qreal radius);

// The status item's icon: 18 × 18 points, a mouse with an on/off badge at its
// lower right ("checkmark.circle.fill" while the input features run,
// "xmark.circle.fill" otherwise).
class StatusIconPainter {
 public:
  static constexpr int pointSize = 18;
  static constexpr qreal pixelRatio = 2.0;

  // The glyph alone, in one colour, at twice the point size.
  [[nodiscard]] static QImage image(bool active, const QColor& color);
  // The glyph in an outline, `pixels` square, for tray hosts that take pixels.
  [[nodiscard]] static QImage outlinedIcon(bool active, const OutlineColors& colors, int pixels);
  // The name of the installed one-colour icon that recolouring hosts (GNOME,
  // Plasma, waybar) draw in the panel's own text colour; `make install` puts it
  // in the hicolor theme.
  [[nodiscard]] static QString symbolicIconName(bool active);
  // The tray icon: the outlined pixels at every size asked for, and the symbolic
  // icon's name when that icon is installed where the desktop finds it.
  [[nodiscard]] static QIcon trayIcon(bool active, const OutlineColors& colors);
};

}  // namespace clikora::ui
