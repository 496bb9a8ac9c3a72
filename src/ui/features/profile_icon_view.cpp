/*
 * Turns a profile icon name into a square pixmap in one colour and draws it in a widget. Names
 * with the brand_ prefix go through the image lookup, are resized to the square and tinted by
 * templateImage. A failed lookup falls back to the computermouse symbol. Other names, and that
 * fallback, come from SymbolRegistry, and a name it cannot draw yields a transparent square of the
 * requested size. ProfileIconView builds the pixmap on every paint, so changing its name or colour
 * needs only a repaint.
 */
#include "ui/features/profile_icon_view.hpp"

#include <QPainter>
#include <QPalette>
#include <utility>

#include "ui/symbols/image_resizing.hpp"
#include "ui/symbols/symbol_registry.hpp"

namespace clikora::ui {
namespace {

constexpr std::string_view kImagePrefix = "brand_";
constexpr std::string_view kMissingImageSymbol = "computermouse";

// The bundle image at its own size; the lookup renders it there when asked for
// no particular size.
std::optional<QImage> bundleImage(std::string_view name, const ImageLookup& lookup,
                                  qreal devicePixelRatio) {
  // An empty lookup function offers no bundle images, so brand_ names fall back to the symbol.
  if (!lookup) return std::nullopt;
  // A null QSize asks for the image at its own size; the caller resizes it to the square.
  return lookup(name, QSize(), devicePixelRatio);
}

}  // namespace

QPixmap profileIconPixmap(std::string_view iconName, int size, const QColor& color,
                          const ImageLookup& lookup, qreal devicePixelRatio) {
  const QSize square(size, size);
  std::string_view symbol = iconName;
  if (iconName.starts_with(kImagePrefix)) {
    if (const auto image = bundleImage(iconName, lookup, devicePixelRatio)) {
      // The image is resized to the square at the device pixel ratio, then drawn as a mask in
      // color.
      return QPixmap::fromImage(
          templateImage(resizedImage(*image, QSizeF(square), devicePixelRatio), color));
    }
    // No such image: the fallback symbol goes through the symbol path below.
    symbol = kMissingImageSymbol;
  }
  QPixmap pixmap = SymbolRegistry::pixmap(symbol, square, color, devicePixelRatio);
  if (pixmap.isNull()) {
    // An unknown symbol draws nothing, at the same size.
    pixmap = QPixmap(square * devicePixelRatio);
    // Allocated in device pixels and then marked with the ratio, so it covers size × size logical
    // pixels; 18 at ratio 2 is 36 × 36 device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
  }
  return pixmap;
}

ProfileIconView::ProfileIconView(ImageLookup lookup, int size, QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)), size_(size) {
  setFixedSize(size_, size_);
}

void ProfileIconView::setIconName(std::string iconName) {
  // An unchanged name costs no repaint.
  if (iconName == iconName_) return;
  iconName_ = std::move(iconName);
  update();
}

void ProfileIconView::setColor(std::optional<QColor> color) {
  // Unlike the name, a colour always triggers a repaint; nullopt returns to the palette's text
  // colour.
  color_ = color;
  update();
}

void ProfileIconView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor color = color_.value_or(palette().color(QPalette::WindowText));
  painter.drawPixmap(QPoint(0, 0),
                     profileIconPixmap(iconName_, size_, color, lookup_, devicePixelRatioF()));
}

}  // namespace clikora::ui
