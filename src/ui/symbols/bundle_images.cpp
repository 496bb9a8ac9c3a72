/*
 * Maps an image name to an SVG in the compiled-in :/images/ resource and renders it into a
 * transparent premultiplied image at the asked size and pixel ratio. contains and image both go
 * through resourcePath, so a name it rejects is never rendered. bundleImageLookup wraps image as
 * the default ImageLookup.
 */
#include "ui/symbols/bundle_images.hpp"

#include <QFile>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace clikora::ui {

namespace {

QString resourcePath(std::string_view name) {
  // An empty name or one with a slash gets no path, so a name cannot reach outside :/images/.
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  return QStringLiteral(":/images/") +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
         QStringLiteral(".svg");
}

}  // namespace

bool BundleImages::contains(std::string_view name) {
  const QString path = resourcePath(name);
  return !path.isEmpty() && QFile::exists(path);
}

std::optional<QImage> BundleImages::image(std::string_view name, QSize size,
                                          qreal devicePixelRatio) {
  if (!contains(name)) return std::nullopt;
  QSvgRenderer renderer(resourcePath(name));
  if (!renderer.isValid()) return std::nullopt;
  if (!size.isValid()) size = renderer.defaultSize();
  // A default size that is itself empty gives no image rather than a zero-sized one.
  if (size.isEmpty()) return std::nullopt;
  QImage result((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  {
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter);
  }
  result.setDevicePixelRatio(devicePixelRatio);
  return result;
}

ImageLookup bundleImageLookup() {
  return [](std::string_view name, QSize size, qreal ratio) {
    return BundleImages::image(name, size, ratio);
  };
}

}  // namespace clikora::ui
