#include "ui/menubar/status_icon.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <cmath>
#include <numbers>

#include "ui/symbols/symbol_registry.hpp"

namespace clikora::ui {
namespace {

// Each layer's place in points, measured from the top left of the 18-point image;
// the badge reaches one point below the bottom edge and is cut there.
const QRectF kMouseBounds(0, 2, 14, 14);
const QRectF kBadgeBounds(7, 8, 11, 11);

// The outline is a sixteenth of the icon wide: under 1.5 px at 22, under 3 px at 44.
constexpr qreal kOutlineShare = 1.0 / 16.0;

void paintLayers(QPainter& painter, bool active, const QColor& color) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A symbol the registry lacks is left out; the other layer is still drawn.
  SymbolRegistry::paint(painter, kMouseBounds, active ? "computermouse.fill" : "computermouse",
                        color);
  SymbolRegistry::paint(painter, kBadgeBounds,
                        active ? "checkmark.circle.fill" : "xmark.circle.fill", color);
}

QImage transparentCanvas(int pixels) {
  QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

// Draws the status icon at whatever size a tray host asks for, and names the
// installed symbolic icon for hosts that look icons up by name.
class StatusIconEngine final : public QIconEngine {
 public:
  StatusIconEngine(bool active, OutlineColors colors, QString name)
      : active_(active), colors_(std::move(colors)), name_(std::move(name)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode /*mode*/,
             QIcon::State /*state*/) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    const int pixels = static_cast<int>(std::lround(std::min(rect.width(), rect.height()) * ratio));
    QImage image = StatusIconPainter::outlinedIcon(active_, colors_, pixels);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(rect.topLeft(), image);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    return QPixmap::fromImage(
        StatusIconPainter::outlinedIcon(active_, colors_, std::min(size.width(), size.height())));
  }
  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    return {QSize(16, 16), QSize(22, 22), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
  }
  QString iconName() override { return name_; }
  [[nodiscard]] QIconEngine* clone() const override { return new StatusIconEngine(*this); }
  [[nodiscard]] QString key() const override { return QStringLiteral("clikora.status"); }

 private:
  bool active_;
  OutlineColors colors_;
  QString name_;
};

}  // namespace

OutlineColors OutlineColors::forPalette(const QPalette& palette) {
  const QColor nearBlack(0x1C, 0x1C, 0x1E);
  const QColor nearWhite(0xF5, 0xF5, 0xF7);
  if (palette.color(QPalette::Window).lightness() < 128) return {nearWhite, nearBlack};
  return {nearBlack, QColor(Qt::white)};
}

QImage outlinedImage(const QImage& mask, const OutlineColors& colors, qreal radius) {
  const auto tinted = [&mask](const QColor& color) {
    QImage image = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
  };
  const QImage outline = tinted(colors.outline);
  QImage result(mask.size(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  // The outline is the shape grown by `radius`: copies of it around a circle.
  const int steps = std::max(8, static_cast<int>(std::ceil(radius * 8)));
  for (int step = 0; step < steps; ++step) {
    const qreal angle = 2 * std::numbers::pi * step / steps;
    for (qreal reach = 0.5; reach <= radius + 0.01; reach += 0.5)
      painter.drawImage(QPointF(reach * std::cos(angle), reach * std::sin(angle)), outline);
  }
  painter.drawImage(QPointF(0, 0), tinted(colors.glyph));
  painter.end();
  result.setDevicePixelRatio(mask.devicePixelRatio());
  return result;
}

QImage StatusIconPainter::image(bool active, const QColor& color) {
  QImage canvas = transparentCanvas(static_cast<int>(pointSize * pixelRatio));
  canvas.setDevicePixelRatio(pixelRatio);
  QPainter painter(&canvas);
  paintLayers(painter, active, color);
  return canvas;
}

QImage StatusIconPainter::outlinedIcon(bool active, const OutlineColors& colors, int pixels) {
  pixels = std::max(pixels, 1);
  const qreal radius = std::max(1.0, pixels * kOutlineShare);
  // The glyph shrinks by the outline's width on every side, so the outline fits,
  // and by the point the badge reaches below the image, so the badge stays whole.
  // The mask's pixel ratio is that scale, so the symbols are drawn sharp at it.
  const qreal scale = (pixels - 2 * radius) / (pointSize + 1);
  QImage mask = transparentCanvas(pixels);
  mask.setDevicePixelRatio(scale);
  {
    QPainter painter(&mask);
    painter.translate(radius / scale, radius / scale);
    paintLayers(painter, active, Qt::black);
  }
  mask.setDevicePixelRatio(1);
  return outlinedImage(mask, colors, radius);
}

QString StatusIconPainter::symbolicIconName(bool active) {
  return active ? QStringLiteral("clikora-status-active-symbolic")
                : QStringLiteral("clikora-status-inactive-symbolic");
}

QIcon StatusIconPainter::trayIcon(bool active, const OutlineColors& colors) {
  const QString name = symbolicIconName(active);
  return QIcon(new StatusIconEngine(active, colors, QIcon::hasThemeIcon(name) ? name : QString()));
}

}  // namespace clikora::ui
