#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <span>
#include <string_view>

class QPainter;

namespace clikora::ui {

// The named symbols the window and the status menu draw ("computermouse",
// "chevron.right", ...), each one of our SVGs in the library's resources. A symbol
// is drawn as a single-colour shape tinted with the caller's colour; an unknown
// name draws nothing.
class SymbolRegistry {
 public:
  // Every name the registry knows, in table order.
  [[nodiscard]] static std::span<const std::string_view> names();
  [[nodiscard]] static bool contains(std::string_view name);
  // The resource path of the name's SVG; empty for an unknown name.
  [[nodiscard]] static QString resourcePath(std::string_view name);

  // Draws the symbol fitted (aspect kept) and centred in `bounds`.
  static void paint(QPainter& painter, const QRectF& bounds, std::string_view name,
                    const QColor& color);
  // The symbol tinted, `size` in device-independent pixels at the given pixel
  // ratio; a null pixmap for an unknown name.
  [[nodiscard]] static QPixmap pixmap(std::string_view name, QSize size, const QColor& color,
                                      qreal devicePixelRatio = 1.0);
  // An icon of the tinted symbol for buttons and menu items; null for an unknown name.
  [[nodiscard]] static QIcon icon(std::string_view name, const QColor& color,
                                  QSize size = QSize(16, 16));
};

}  // namespace clikora::ui
