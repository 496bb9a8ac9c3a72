/*
 * Maps a fixed table of symbol names to SVGs in the :/symbols/ resource and draws them as
 * one-colour shapes. The table gates everything: resourcePath is empty for other names, so
 * rendererFor, pixmap, paint and icon yield nothing for them. pixmap renders a cached renderer's
 * SVG into a transparent image sized to the symbol's aspect, then floods it with the colour,
 * keeping only its alpha. paint and icon are callers of pixmap that choose the size and pixel
 * ratio.
 */
#include "ui/symbols/symbol_registry.hpp"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace clikora::ui {

namespace {

// The symbol names the pages and the status menu use. Each has the SVG of the same
// name under :/symbols/.
constexpr auto kSymbolNames = std::to_array<std::string_view>(
    {// sections, sidebar and window chrome
     "computermouse", "computermouse.fill", "gearshape", "cable.connector", "chart.bar",
     "info.circle", "sidebar.left",
     // general controls
     "plus", "minus", "plus.circle", "chevron.right", "chevron.down", "chevron.up.chevron.down",
     "checkmark", "checkmark.circle.fill", "xmark.circle", "xmark.circle.fill",
     "questionmark.circle", "ellipsis", "ellipsis.circle", "exclamationmark.triangle.fill",
     "arrow.clockwise", "arrow.down.circle",
     // features
     "cursorarrow.click", "cursorarrow.click.badge.clock", "plus.magnifyingglass", "scroll",
     "arrow.left.and.right", "arrow.up.and.down", "chevron.left.forwardslash.chevron.right",
     "record.circle", "shield.fill", "tortoise", "hare", "l.circle.fill", "m.circle.fill",
     "r.circle.fill",
     // devices
     "battery.0", "battery.25", "battery.50", "battery.75", "battery.100", "wave.3.right",
     "antenna.radiowaves.left.and.right", "lightbulb.led.fill", "list.bullet.rectangle",
     "waveform.path.ecg", "scope", "menubar.rectangle", "button.programmable", "sun.min", "sun.max",
     // about links
     "globe", "envelope", "sparkles", "doc.text", "exclamationmark.bubble"});

// One renderer per symbol, made on first use; the main thread is the only user.
QSvgRenderer* rendererFor(std::string_view name) {
  // Keyed by resource path; an SVG that fails to load is stored as null, so it is loaded only once
  // and draws nothing from then on.
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  const QString path = SymbolRegistry::resourcePath(name);
  if (path.isEmpty()) return nullptr;
  auto found = cache.find(path);
  if (found == cache.end()) {
    auto renderer = std::make_shared<QSvgRenderer>(path);
    found = cache.insert(path, renderer->isValid() ? renderer : nullptr);
  }
  // Entries are never removed, so the returned pointer stays valid for the program's life.
  return found->get();
}

// The largest rectangle of the natural aspect inside bounds, centred: a 20 by 10 symbol in 14 by
// 14 bounds becomes 14 by 7, 3.5 down.
QRectF fitted(const QRectF& bounds, QSizeF natural) {
  if (natural.isEmpty()) return bounds;
  natural.scale(bounds.size(), Qt::KeepAspectRatio);
  QRectF result(QPointF(), natural);
  result.moveCenter(bounds.center());
  return result;
}

}  // namespace

std::span<const std::string_view> SymbolRegistry::names() {
  return kSymbolNames;
}

bool SymbolRegistry::contains(std::string_view name) {
  const auto known = names();
  // An exact, case-sensitive match against the whole table.
  return std::find(known.begin(), known.end(), name) != known.end();
}

QString SymbolRegistry::resourcePath(std::string_view name) {
  if (!contains(name)) return {};
  return QStringLiteral(":/symbols/") +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
         QStringLiteral(".svg");
}

void SymbolRegistry::paint(QPainter& painter, const QRectF& bounds, std::string_view name,
                           const QColor& color) {
  if (bounds.isEmpty()) return;
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // Bounds are rounded up to whole pixels and drawn at the device's ratio; bounds 14.2 wide ask
  // for 15.
  const QPixmap tinted = pixmap(name,
                                QSize(static_cast<int>(std::ceil(bounds.width())),
                                      static_cast<int>(std::ceil(bounds.height()))),
                                color, ratio);
  if (tinted.isNull()) return;
  // Fitted again because the rounded pixmap can differ slightly from bounds; this keeps the aspect
  // and the centre.
  painter.drawPixmap(fitted(bounds, tinted.deviceIndependentSize()), tinted, tinted.rect());
}

QPixmap SymbolRegistry::pixmap(std::string_view name, QSize size, const QColor& color,
                               qreal devicePixelRatio) {
  QSvgRenderer* renderer = rendererFor(name);
  if (renderer == nullptr || size.isEmpty()) return {};
  // The image is only as large as the shape's aspect needs inside size.
  const QRectF target = fitted(QRectF(QPointF(), QSizeF(size)), renderer->defaultSize());
  // At least one pixel each way, so a tiny target still gives a valid image; 16 by 16 at ratio 2
  // gives 32 by 32.
  const QSize pixels = (target.size() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(QPointF(), QSizeF(pixels)));
    // The SVG's own colours only shape the symbol; the caller's colour fills it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
  }
  // Set only after painting, so the painter above worked in raw pixels.
  image.setDevicePixelRatio(devicePixelRatio);
  return QPixmap::fromImage(std::move(image));
}

QIcon SymbolRegistry::icon(std::string_view name, const QColor& color, QSize size) {
  // Always rendered at pixel ratio 2, whatever the screen's ratio.
  QPixmap tinted = pixmap(name, size, color, 2.0);
  // An unknown name, an SVG that failed to load or an empty size gives a null icon.
  if (tinted.isNull()) return {};
  return QIcon(tinted);
}

}  // namespace clikora::ui
