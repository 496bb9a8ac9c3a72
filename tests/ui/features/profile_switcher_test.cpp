/*
 * Tests how profile icons are drawn and how the Features page's profile switcher, its menu and the
 * Manage Profiles sheet behave. The icon tests give profileIconPixmap a fake image lookup and
 * compare whole images. They also check resizedImage against a half-filled source, and check that
 * each bundled brand image keeps transparent pixels in its middle. The fixture tests store
 * profiles through ProfilesScene, change the active profile on AppState and run the harness so the
 * view catches up. They then read menu rows, labels and the sheet by object name.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <set>

#include "profiles_fixture.hpp"
#include "ui/features/profile_icon_view.hpp"
#include "ui/symbols/bundle_images.hpp"
#include "ui/symbols/image_resizing.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/window/root_view_state.hpp"

namespace clikora::testing {
namespace {

// Whether any pixel between the image's columns `from` and `to` (in points) is drawn.
bool drawsIn(const QImage& image, int from, int to) {
  // The device pixel ratio turns points into pixel columns: at ratio 2, points 8 to 14 scan pixel
  // columns 16 to 27.
  const qreal ratio = image.devicePixelRatio();
  // Clamping to the width keeps pixel() inside the image when `to` runs past its right edge; the
  // column at `last` is excluded.
  const int last = std::min(static_cast<int>(to * ratio), image.width());
  for (int y = 0; y < image.height(); ++y)
    for (int x = static_cast<int>(from * ratio); x < last; ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

// A lookup whose only images are the wide red ones named in `available`.
ui::ImageLookup wideRedImages(std::set<std::string> available) {
  return
      [available](std::string_view name, QSize /*size*/, qreal /*ratio*/) -> std::optional<QImage> {
        // The requested size and ratio are ignored, so any fitting to the icon's square is left to
        // the code under test; names match exactly, case included.
        if (!available.contains(std::string(name))) return std::nullopt;
        // Four times wider than tall, so only a stretch, not an aspect fit, can fill the whole 22
        // by 22 square in the expected image.
        QImage image(40, 10, QImage::Format_ARGB32_Premultiplied);
        // Red here against a blue expectation shows that only the image's alpha is used and the
        // colour comes from the caller.
        image.fill(Qt::red);
        return image;
      };
}

TEST(ProfileIconTest, ImagesAreStretchedMasksAndOtherNamesAreSymbols) {
  const QColor blue(Qt::blue);
  const QImage mouseSymbol =
      ui::SymbolRegistry::pixmap("computermouse", QSize(22, 22), blue).toImage();
  const QImage nothing = [] {
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }();
  const QImage stretched = [&] {
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(blue);
    return image;
  }();
  struct Case {
    const char* name;
    std::set<std::string> available;
    QImage expected;
  };
  // A missing image falls back to the mouse symbol, and a name with an available image but the
  // wrong case draws nothing at all.
  const Case cases[] = {
      // The wide image covers the whole square, in the colour asked for.
      {"brand_x", {"brand_x"}, stretched},
      {"brand_x", {}, mouseSymbol},
      {"Brand_x", {"Brand_x"}, nothing},  // no symbol of that name
      {"computermouse", {"computermouse"}, mouseSymbol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage drawn =
        ui::profileIconPixmap(c.name, 22, blue, wideRedImages(c.available)).toImage();
    // Brings the drawn image to the expected images' format before the comparison.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), c.expected);
  }
}

// Only the left 15 of 30 columns are green, so after stretching to 28 pixels the green must fill
// about the left 7 points; point 7 is left unchecked at the border.
TEST(ProfileIconTest, ResizingStretchesAtThePixelRatio) {
  QImage source(30, 10, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 15; ++x) source.setPixel(x, y, qRgb(0, 128, 0));  // left half
  const QImage resized = ui::resizedImage(source, QSizeF(14, 14), 2.0);
  EXPECT_EQ(resized.size(), QSize(28, 28));
  EXPECT_EQ(resized.devicePixelRatio(), 2.0);
  EXPECT_TRUE(drawsIn(resized, 0, 6));
  EXPECT_FALSE(drawsIn(resized, 8, 14));
  // A 30 by 10 source kept in proportion would not reach row 27, so an opaque pixel there shows
  // the height was stretched too.
  EXPECT_EQ(qAlpha(resized.pixel(5, 27)), 255);  // stretched down to the bottom row
}

TEST(ProfileIconTest, EveryOfferedImageCanServeAsAMask) {
  // Drawn in one colour, an image must keep holes where its letters are, or every
  // icon of the grid would be the same plain disc.
  for (const std::string_view name : ui::profileIcons()) {
    if (!name.starts_with("brand_")) continue;
    SCOPED_TRACE(std::string(name));
    // With an empty QSize the image is expected at its own 64 by 64 size.
    const auto image = ui::BundleImages::image(name, QSize());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(64, 64));  // its own size
    int holes = 0;
    // The band is rows 24 to 39 and columns 16 to 47, 512 pixels, of which more than 20 must be
    // fully transparent.
    for (int y = 24; y < 40; ++y)
      for (int x = 16; x < 48; ++x)
        if (qAlpha(image->pixel(x, y)) == 0) ++holes;
    EXPECT_GT(holes, 20);
  }
}

TEST_F(ProfilesTest, TheMenuChecksTheActiveRowAndShowsNamesWhole) {
  const std::string longName = "Evening  games with the   long wireless mouse";
  showWith({"Work", longName, "Home"});
  state().selectMouseProfile(profiles[1].id);
  harness.run();

  const auto items = rows();
  ASSERT_EQ(items.size(), 3U);
  for (std::size_t index = 0; index < items.size(); ++index) {
    // Each row icon is 32 by 13 points: the first 13 hold the check mark, points 19 to 32 the
    // profile icon.
    const QImage image = items[index]->icon().pixmap(QSize(32, 13)).toImage();
    EXPECT_EQ(drawsIn(image, 0, 13), index == 1) << "check mark of row " << index;
    EXPECT_TRUE(drawsIn(image, 19, 32)) << "icon of row " << index;
  }
  EXPECT_EQ(items[1]->text().toStdString(), longName);
  EXPECT_EQ(menu()->actions().back()->text(), "Manage Profiles...");
  // Three profile rows fill indexes 0 to 2, so the separator follows them at 3.
  EXPECT_TRUE(menu()->actions()[3]->isSeparator());

  auto* label = findNamed(harness.root(), "features.profileSwitcher.label");
  EXPECT_EQ(label->width(), ui::ProfileSwitcher::labelWidth);
  const QString shown = findNamed<QLabel>(harness.root(), "features.profileSwitcher.name")->text();
  // The label has a fixed width, so the long name is elided with a trailing ellipsis while its
  // doubled spaces are kept.
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Evening  games")) << shown.toStdString();
  EXPECT_GE(switcher()->width(), ui::ProfileSwitcher::labelWidth);
}

TEST_F(ProfilesTest, AnUnmatchedActiveIdShowsDefaultWithoutIconOrCheck) {
  showWith({"Work", "Home"});
  // A random id matches no stored profile.
  state().activeMouseProfileID = Uuid::random();
  harness.run();

  EXPECT_FALSE(findNamed(harness.root(), "features.profileSwitcher.icon")->isVisible());
  EXPECT_EQ(findNamed<QLabel>(harness.root(), "features.profileSwitcher.name")->text(), "Default");
  for (QAction* row : rows())
    EXPECT_FALSE(drawsIn(row->icon().pixmap(QSize(32, 13)).toImage(), 0, 13));
}

TEST_F(ProfilesTest, ChoosingARowSwitchesAndTheActiveOneStopsNoRecording) {
  showWith({"Work", "Home"});
  state().isDetecting = true;

  // Triggering the active row changes nothing: detection stays on and the interceptor gets no
  // stop.
  rows()[0]->trigger();  // already active
  harness.run();
  EXPECT_TRUE(*state().isDetecting);
  EXPECT_EQ(harness.interceptor.detectionStops, 0);

  rows()[1]->trigger();
  harness.run();
  EXPECT_EQ(*state().activeMouseProfileID, profiles[1].id);
  EXPECT_FALSE(*state().isDetecting);
  EXPECT_EQ(findNamed<QLabel>(harness.root(), "features.profileSwitcher.name")->text(), "Home");
}

TEST_F(ProfilesTest, ManageProfilesOpensOnTheActiveProfileEveryTime) {
  showWith({"Work", "Home"});
  // Both profiles in turn, so the sheet is reopened after reject and must select whichever profile
  // is active at that moment.
  for (const std::size_t active : {0U, 1U}) {
    state().selectMouseProfile(profiles[active].id);
    harness.run();
    ui::ProfileManagerSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(harness.view->state().showingProfileManagerSheet);
    EXPECT_EQ(selectedRow(sheet).toStdString(), profiles[active].name);
    EXPECT_EQ(field(sheet)->text().toStdString(), profiles[active].name);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    harness.run();
    EXPECT_FALSE(harness.view->state().showingProfileManagerSheet);
  }
}

}  // namespace
}  // namespace clikora::testing
