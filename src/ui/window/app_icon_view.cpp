/*
 * Paints the application icon into the largest centred square the widget allows, clipped to
 * rounded corners. It asks the image lookup for the named image at the square's size and the
 * device pixel ratio. If no image comes back, it tints the area faintly with the accent colour and
 * paints the mouse symbol centred on it.
 */
#include "ui/window/app_icon_view.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr qreal kCornerRadius = 12.0;
constexpr const char* kImageName = "AppIcon";
// The stand-in symbol keeps its size, shrinking only inside a very small frame.
constexpr qreal kSymbolSize = 30.0;

}  // namespace

AppIconView::AppIconView(ImageLookup images, QWidget* parent)
    : QWidget(parent), images_(std::move(images)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool AppIconView::showsImage() const {
  // A small probe at a ratio of 1 only tests whether the lookup can produce the image at all. An
  // empty lookup counts as no image.
  return images_ && images_(kImageName, QSize(16, 16), 1.0).has_value();
}

void AppIconView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // For example, a 200×120 widget gives a 120-pixel square, centred horizontally with 40 pixels on
  // each side.
  const qreal side = std::min(width(), height());
  QRectF square(0, 0, side, side);
  square.moveCenter(QRectF(rect()).center());
  QPainterPath clip;
  clip.addRoundedRect(square, kCornerRadius, kCornerRadius);
  painter.setClipPath(clip);

  const auto image =
      images_ ? images_(kImageName, square.size().toSize(), devicePixelRatioF()) : std::nullopt;
  if (image) {
    painter.drawImage(square, *image);
    return;
  }
  const QColor accent = accentColor(palette());
  // The tint fills the whole rect(), but the clip path set above limits it to the rounded square.
  painter.fillRect(rect(), withOpacity(accent, 0.12));
  // The symbol stays 30 wide unless the square is narrower than 37.5. For example, a side of 25
  // gives a 20-pixel symbol.
  const qreal symbol = std::min(kSymbolSize, side * 0.8);
  QRectF symbolRect(0, 0, symbol, symbol);
  symbolRect.moveCenter(QRectF(rect()).center());
  SymbolRegistry::paint(painter, symbolRect, "computermouse", accent);
}

}  // namespace clikora::ui
