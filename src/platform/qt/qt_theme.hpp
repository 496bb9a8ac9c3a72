#pragma once

#include <QColor>
#include <QPalette>
#include <initializer_list>

#include "platform/window.hpp"

namespace clikora::platform {

// The palettes of the two standard appearances, drawn with the Fusion style. Both
// keep text, secondary text and the selection legible (see withLegibleText).
QPalette appearancePalette(Appearance appearance);

// The palette with its secondary text (the placeholder colour, which labels of
// lesser importance draw with) raised to 4.5:1 on the window, the base and a
// card, as far as it falls short. The system's own palette goes through it too.
QPalette withLegibleText(QPalette palette);

// The WCAG 2 contrast of two colours, from 1 (none) to 21 (black on white). A
// translucent foreground counts as drawn over the background, which should be
// opaque.
[[nodiscard]] double contrastRatio(const QColor& foreground, const QColor& background);
// `color` as it shows over the opaque `background`.
[[nodiscard]] QColor composited(const QColor& color, const QColor& background);
// `from` moved `amount` (0 to 1) of the way to `to`, transparency included.
[[nodiscard]] QColor blended(const QColor& from, const QColor& to, qreal amount);
// The fill of a card on a page: the window colour a touch toward the text.
[[nodiscard]] QColor cardSurface(const QPalette& palette);
// `ink` moved toward `strongest` just as far as it takes to stand out by
// `minimum` contrast on every surface; `strongest` itself when nothing less does.
[[nodiscard]] QColor strengthened(const QColor& ink, const QColor& strongest,
                                  std::initializer_list<QColor> surfaces, double minimum);

}  // namespace clikora::platform
