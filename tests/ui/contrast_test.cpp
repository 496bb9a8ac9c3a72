// Legibility in both themes: text, secondary text, symbols, chevrons and
// dividers, measured as WCAG contrast ratios of the colours the views draw with,
// and on the pixels they really draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QVBoxLayout>

#include "platform/qt/qt_theme.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

using platform::Appearance;
using platform::contrastRatio;

struct Theme {
  const char* name;
  QPalette palette;
};

// Returns the light palette first and then the dark one, so each loop runs all of its checks once
// per appearance.
std::vector<Theme> themes() {
  return {{"light", platform::appearancePalette(Appearance::light)},
          {"dark", platform::appearancePalette(Appearance::dark)}};
}

// What is drawn, in what colour, and the least contrast it needs on each surface.
struct Ink {
  const char* what;
  // A plain function pointer, so it can hold either a capture-free lambda that reads one palette
  // role or one of the ui colour helpers that the views draw with.
  QColor (*color)(const QPalette&);
  // The ratio this ink must reach against both the window and the card fill: 4.5 for each kind of
  // text, 3.0 for accent symbols and chevrons, and 1.5 for dividers.
  double minimum;
};

// Two of these entries read a palette role directly. The others call the same helpers the widgets
// use, so a change to a helper is measured here.
const Ink kInks[] = {
    {"text", [](const QPalette& p) { return p.color(QPalette::WindowText); }, 4.5},
    {"secondary text", ui::secondaryTextColor, 4.5},
    {"secondary text of labels",
     [](const QPalette& p) { return p.color(QPalette::PlaceholderText); }, 4.5},
    {"accent text", ui::accentTextColor, 4.5},
    {"accent symbols", ui::accentColor, 3.0},
    {"chevrons", ui::chevronColor, 3.0},
    {"dividers", ui::separatorColor, 1.5},
};

// Each ink is measured against two surfaces, the window and the card fill. Two further pairings
// are then checked once per theme: highlighted text on the selection highlight, and secondary text
// on the Base role used behind lists.
TEST(Contrast, EveryInkReadsOnTheWindowAndOnACardInBothThemes) {
  for (const Theme& theme : themes()) {
    const QColor window = theme.palette.color(QPalette::Window);
    const QColor card = ui::cardFillColor(theme.palette);
    for (const Ink& ink : kInks) {
      // Names both the theme and the ink, so a failure shows which pairing fell short.
      SCOPED_TRACE(std::string(theme.name) + " " + ink.what);
      const QColor color = ink.color(theme.palette);
      EXPECT_GE(contrastRatio(color, window), ink.minimum);
      EXPECT_GE(contrastRatio(color, card), ink.minimum);
    }
    // Covers the two checks outside the ink loop, which are labelled only by theme.
    SCOPED_TRACE(theme.name);
    EXPECT_GE(contrastRatio(theme.palette.color(QPalette::HighlightedText),
                            theme.palette.color(QPalette::Highlight)),
              4.5)
        << "a selected row's text";
    EXPECT_GE(
        contrastRatio(ui::secondaryTextColor(theme.palette), theme.palette.color(QPalette::Base)),
        4.5)
        << "secondary text in a list";
  }
}

TEST(Contrast, TheRatioFollowsWcag) {
  // The two ends of the scale: black on white gives the maximum of 21:1, and identical colours
  // give 1:1.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  // A grey that lands just above the 4.5 text floor checks the computation close to that
  // threshold, with a tolerance of 0.01.
  EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
  // A translucent ink counts as drawn over its background.
  EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 0), Qt::white), 1.0, 1e-9);
}

// Simulates a system palette whose placeholder role is the window text at half opacity, then
// checks that withLegibleText lifts it to 4.5 on a card without touching the primary text.
TEST(Contrast, ASystemPaletteWithFaintSecondaryTextIsMadeLegible) {
  // Qt's default: the text colour at half opacity, ≈3.8:1 on a light window and
  // worse on a dark one.
  for (const Theme& theme : themes()) {
    SCOPED_TRACE(theme.name);
    QPalette system = theme.palette;
    system.setColor(QPalette::PlaceholderText,
                    ui::withOpacity(system.color(QPalette::WindowText), 0.5));
    // ASSERT stops this theme if the simulated palette is already legible, because the later check
    // would then prove nothing about withLegibleText.
    ASSERT_LT(contrastRatio(system.color(QPalette::PlaceholderText), ui::cardFillColor(system)),
              4.5);
    const QPalette legible = platform::withLegibleText(system);
    EXPECT_GE(contrastRatio(legible.color(QPalette::PlaceholderText), ui::cardFillColor(legible)),
              4.5);
    // Only the faint role may change; the primary text colour stays as the system set it.
    EXPECT_EQ(legible.color(QPalette::WindowText), system.color(QPalette::WindowText));
  }
}

// The colour among the pixels of `area` that stands out most from `surface`.
double strongestContrast(const QImage& image, const QRect& area, const QColor& surface) {
  // Starts at 1.0, the lowest possible ratio, so an area that matches the surface everywhere
  // yields 1.0. The loops include bottom() and right() because a QRect's edges are its last
  // pixels.
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      best = std::max(best, contrastRatio(image.pixelColor(x, y), surface));
  return best;
}

// Renders a real card holding two link rows separated by a divider, grabs its pixels and samples
// where the chevron and the divider are drawn.
TEST(Contrast, TheDrawnChevronAndDividerOfACardStandOut) {
  for (const Theme& theme : themes()) {
    SCOPED_TRACE(theme.name);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* link = new ui::LinkRow(QStringLiteral("Official Website"), "globe",
                                 QStringLiteral("https://example.org/"));
    auto* divider = new ui::Divider(38);
    column->addWidget(link);
    column->addWidget(divider);
    column->addWidget(new ui::LinkRow(QStringLiteral("Report Issue"), "exclamationmark.bubble",
                                      QStringLiteral("https://example.org/")));
    ui::SettingsCard card(rows);
    // The palette is set on the card so that the card and every row inside it draw with the theme
    // under test.
    card.setPalette(theme.palette);
    card.resize(500, card.sizeHint().height());
    card.show();
    // Lets layout and painting settle before the grab, so child geometry and pixels are final.
    processEvents();
    const QImage image = card.grab().toImage();
    const QColor fill = ui::cardFillColor(theme.palette);
    const QPoint origin = link->mapTo(&card, QPoint(0, 0));
    // The rightmost 12-pixel strip of the first row, over its full height. Only the strongest
    // pixel in the strip has to reach 3.0, so the strip may be mostly card fill.
    const QRect chevron(origin.x() + link->width() - 12, origin.y(), 12, link->height());
    EXPECT_GE(strongestContrast(image, chevron, fill), 3.0);
    // A single pixel 100 pixels into the divider on its top row, mapped into card coordinates
    // because the image covers the whole card.
    const QPoint line = divider->mapTo(&card, QPoint(100, 0));
    EXPECT_GE(contrastRatio(image.pixelColor(line), fill), 1.5);
  }
}

}  // namespace
}  // namespace clikora::testing
