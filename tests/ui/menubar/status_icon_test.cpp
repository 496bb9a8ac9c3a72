#include "ui/menubar/status_icon.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace clikora::testing {
namespace {

// The share of the icon's visible pixels that are only partly covered: a glyph
// drawn small and scaled up has wide soft edges, one drawn at its size has a
// one-pixel antialiased rim.
double softEdgeShare(const QImage& image) {
  int visible = 0;
  int soft = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      if (alpha == 0) continue;
      ++visible;
      if (alpha < 255) ++soft;
    }
  return visible == 0 ? 1.0 : static_cast<double>(soft) / visible;
}

TEST(StatusIcon, TheOutlinedIconIsDrawnSharpAtEverySizeAHostAsksFor) {
  // A sharp edge is a rim of constant width, so its share of the icon halves
  // when the icon doubles; an edge scaled up with the icon keeps its share.
  const ui::OutlineColors colors{QColor(0x1C, 0x1C, 0x1E), QColor(Qt::white)};
  for (const bool active : {false, true})
    for (const int pixels : {22, 32, 64}) {
      const QImage icon = ui::StatusIconPainter::outlinedIcon(active, colors, pixels);
      const QImage twice = ui::StatusIconPainter::outlinedIcon(active, colors, 2 * pixels);
      ASSERT_EQ(twice.size(), QSize(2 * pixels, 2 * pixels));
      EXPECT_LT(softEdgeShare(twice), 0.6 * softEdgeShare(icon))
          << (active ? "active" : "inactive") << " icon at " << pixels << " and " << 2 * pixels
          << " px";
    }
}

}  // namespace
}  // namespace clikora::testing
