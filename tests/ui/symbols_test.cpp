/*
 * Checks that every symbol the registry names has a resource file and draws at 24×24 in exactly
 * the tint passed in. It also checks that unknown names give null pixmaps and icons and paint no
 * pixels, and that the app icon and each brand image come back scaled and in several colours.
 * inkOf scans an ARGB32 image pixel by pixel for the symbol assertions.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <string>

#include "ui/symbols/bundle_images.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

using ui::BundleImages;
using ui::SymbolRegistry;

// Counts the pixels that are drawn, and those drawn in another hue than `color`.
struct Ink {
  int drawn = 0;
  int offColor = 0;
};

Ink inkOf(const QImage& image, const QColor& color) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Pixels with alpha up to 128 count as drawn but are never hue-checked, so blended
      // antialiased edges cannot fail the colour test.
      if (pixel.alpha() == 0) continue;
      ++ink.drawn;
      // A channel more than 8 away marks the pixel off-colour: red 209 against the tint's 200
      // fails, 208 passes.
      if (pixel.alpha() > 128 &&
          (std::abs(pixel.red() - color.red()) > 8 || std::abs(pixel.green() - color.green()) > 8 ||
           std::abs(pixel.blue() - color.blue()) > 8))
        ++ink.offColor;
    }
  }
  return ink;
}

TEST(SymbolRegistryTest, EveryNamedSymbolDrawsInTheCallersColour) {
  const QColor tint(200, 40, 120);
  ASSERT_GE(SymbolRegistry::names().size(), 50U);
  for (const auto name : SymbolRegistry::names()) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(QFile::exists(SymbolRegistry::resourcePath(name)));
    const QImage image = SymbolRegistry::pixmap(name, QSize(24, 24), tint).toImage();
    ASSERT_FALSE(image.isNull());
    const Ink ink = inkOf(image.convertToFormat(QImage::Format_ARGB32), tint);
    // More than 20 of the 576 pixels must carry ink, so a blank or near-empty render fails even
    // with no off-colour pixel.
    EXPECT_GT(ink.drawn, 20);
    EXPECT_EQ(ink.offColor, 0);
  }
}

TEST(SymbolRegistryTest, AnUnknownNameDrawsNothing) {
  // Every name here must be refused the same way by contains, pixmap, icon and paint.
  for (const char* name : {"", "no.such.symbol", "../images/AppIcon", "Computermouse"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(SymbolRegistry::contains(name));
    EXPECT_TRUE(SymbolRegistry::pixmap(name, QSize(24, 24), Qt::black).isNull());
    EXPECT_TRUE(SymbolRegistry::icon(name, Qt::black).isNull());
    // The canvas starts fully transparent, so every pixel paint touches counts as drawn.
    QImage canvas(24, 24, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    SymbolRegistry::paint(painter, QRectF(0, 0, 24, 24), name, Qt::black);
    // The painter is ended before the canvas is scanned, so all painting is finished.
    painter.end();
    EXPECT_EQ(inkOf(canvas, Qt::black).drawn, 0);
  }
}

TEST(BundleImagesTest, TheAppIconAndEveryProfileImageAreDrawn) {
  const char* makers[] = {"logitech",  "razer",  "steelseries", "corsair", "asus",      "apple",
                          "microsoft", "hp",     "dell",        "hyperx",  "alienware", "msi",
                          "lenovo",    "acer",   "sony",        "samsung", "xiaomi",    "huawei",
                          "valve",     "nvidia", "intel",       "amd"};
  std::vector<std::string> names{"AppIcon"};
  for (const char* maker : makers) names.push_back(std::string("brand_") + maker);
  // One app icon plus 22 makers gives 23; a maker added without updating this count fails here.
  ASSERT_EQ(names.size(), 23U);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto image = BundleImages::image(name, QSize(32, 32), 2.0);
    ASSERT_TRUE(image.has_value());
    // 32×32 at scale 2.0 comes back as 64×64 pixels.
    EXPECT_EQ(image->size(), QSize(64, 64));
    EXPECT_TRUE(hasSeveralColors(*image));
  }
  for (const char* missing : {"brand_unknown", "", "computermouse", "../symbols/plus"})
    EXPECT_FALSE(BundleImages::image(missing, QSize(32, 32)).has_value()) << missing;
}

}  // namespace
}  // namespace clikora::testing
