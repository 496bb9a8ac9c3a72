/*
 * Tests PageFrame and its page helpers. PageFrame is a scrolling page whose column is at most 700
 * wide and centred; it stacks children from the top with a margin and spacing. Its scroll bar lies
 * over the trailing margin without moving content, and it signals when it comes on screen or
 * leaves inside a stack. Further tests cover pageHeader's optional subtitle and trailing actions,
 * and AppIconView drawing with and without an image.
 */
#include "ui/window/page_frame.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>

#include "ui/window/app_icon_view.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

using ui::PageFrame;

struct ColumnCase {
  int areaWidth;
  int columnLeft;
  int columnWidth;
};

class PageColumnTest : public ::testing::TestWithParam<ColumnCase> {};

// The column is centred in any wider area: 1100 gives (1100 - 700) / 2 = 200 and 900 gives 100. At
// 700 or less it fills the area from x 0.
TEST_P(PageColumnTest, TheColumnIsAtMost700WideAndCentred) {
  const ColumnCase& expected = GetParam();
  PageFrame page;
  page.addWidget(new QLabel(QStringLiteral("Short")));
  page.resize(expected.areaWidth, 600);
  page.show();
  processEvents();
  EXPECT_EQ(page.column()->x(), expected.columnLeft);
  EXPECT_EQ(page.column()->width(), expected.columnWidth);
  // The content inside the column is narrower than the column by one margin on each side.
  EXPECT_EQ(page.column()->contentsRect().width() - 2 * PageFrame::margin,
            expected.columnWidth - 2 * PageFrame::margin);
  EXPECT_EQ(page.column()->y(), 0) << "the column starts at the top";
}

INSTANTIATE_TEST_SUITE_P(Widths, PageColumnTest,
                         ::testing::Values(ColumnCase{1100, 200, 700}, ColumnCase{900, 100, 700},
                                           ColumnCase{700, 0, 700}, ColumnCase{560, 0, 560}));

// The spacing passed to the constructor is used between children.
TEST(PageFrameTest, ChildrenStackFromTheTopWithThePageSpacingAndScroll) {
  PageFrame page(PageFrame::generalSpacing);
  auto* first = new QLabel(QStringLiteral("First"));
  auto* second = new QLabel(QStringLiteral("Second"));
  page.addWidget(first);
  page.addWidget(second);
  auto* tall = new QWidget;
  tall->setMinimumHeight(2000);
  page.addWidget(tall);
  page.resize(560, 600);
  page.show();
  processEvents();
  EXPECT_EQ(first->pos(), QPoint(PageFrame::margin, PageFrame::margin));
  // At 560 the column spans the whole viewport, so the child fills it less both margins.
  EXPECT_EQ(first->width(), page.viewport()->width() - 2 * PageFrame::margin);
  // bottom() is inclusive, hence the +1 before the spacing.
  EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + PageFrame::generalSpacing);
  EXPECT_GT(page.verticalScrollBar()->maximum(), 0) << "tall content scrolls";
}

// 900 tests a centred column and 560 one that fills the area.
TEST(PageFrameTest, TheContentStaysPutWhenTheScrollBarAppears) {
  for (const int areaWidth : {900, 560}) {
    SCOPED_TRACE(areaWidth);
    PageFrame page;
    auto* card = new QLabel(QStringLiteral("A card"));
    page.addWidget(card);
    auto* growing = new QWidget;
    growing->setFixedHeight(100);
    page.addWidget(growing);
    page.resize(areaWidth, 600);
    page.show();
    processEvents();
    ASSERT_FALSE(page.verticalScrollBar()->isVisible());
    const QRect before(card->mapTo(&page, QPoint(0, 0)), card->size());

    growing->setFixedHeight(2000);
    for (int round = 0; round < 3; ++round) processEvents();  // the nested layouts
    ASSERT_TRUE(page.verticalScrollBar()->isVisible());
    EXPECT_EQ(QRect(card->mapTo(&page, QPoint(0, 0)), card->size()), before);
    // The bar lies over the column's trailing margin, not over the content.
    const QRect bar(page.verticalScrollBar()->mapTo(&page, QPoint(0, 0)),
                    page.verticalScrollBar()->size());
    // The bar must start at or after the card's right edge, so it never covers the content.
    EXPECT_GE(bar.left(), before.right());
    EXPECT_EQ(page.childAt(bar.center()), page.verticalScrollBar()) << "drawn on top";

    growing->setFixedHeight(100);
    for (int round = 0; round < 3; ++round) processEvents();
    EXPECT_FALSE(page.verticalScrollBar()->isVisible());
    EXPECT_EQ(QRect(card->mapTo(&page, QPoint(0, 0)), card->size()), before);
  }
}

// Only the stack's current page counts as on screen.
TEST(PageFrameTest, TellsWhenItComesOnScreenAndLeaves) {
  QStackedWidget stack;
  auto* first = new PageFrame;
  auto* second = new PageFrame;
  stack.addWidget(first);
  stack.addWidget(second);
  QSignalSpy firstAppeared(first, &PageFrame::pageAppeared);
  QSignalSpy firstLeft(first, &PageFrame::pageDisappeared);
  QSignalSpy secondAppeared(second, &PageFrame::pageAppeared);

  stack.show();
  processEvents();
  EXPECT_EQ(firstAppeared.count(), 1);
  EXPECT_EQ(secondAppeared.count(), 0);
  stack.setCurrentWidget(second);
  // Checked without processing events, so switching pages emits both signals at once.
  EXPECT_EQ(firstLeft.count(), 1);
  EXPECT_EQ(secondAppeared.count(), 1);
  stack.setCurrentWidget(first);
  EXPECT_EQ(firstAppeared.count(), 2);
  stack.hide();
  // Hiding the stack sends pageDisappeared to the current page even though it stays current.
  EXPECT_EQ(firstLeft.count(), 2) << "closing the window takes the page off screen";
}

// pageHeader returns a widget the caller owns; its labels are found by the object names
// "page.title" and "page.subtitle".
TEST(PageHeaderTest, ShowsASubtitleOnlyWhenNotEmptyAndActionsAtTheTrailingEdge) {
  std::unique_ptr<QWidget> plain(ui::pageHeader(QStringLiteral("General")));
  EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("page.subtitle")), nullptr);
  EXPECT_EQ(findNamed<QLabel>(*plain, QStringLiteral("page.title"))->text(),
            QStringLiteral("General"));

  auto* actions = new QLabel(QStringLiteral("Reset"));
  std::unique_ptr<QWidget> full(
      ui::pageHeader(QStringLiteral("Activity"), QStringLiteral("Clicks"), actions));
  full->resize(636, full->sizeHint().height());
  full->show();
  processEvents();
  const auto* subtitle = findNamed<QLabel>(*full, QStringLiteral("page.subtitle"));
  ASSERT_NE(subtitle, nullptr);
  const auto* title = findNamed<QLabel>(*full, QStringLiteral("page.title"));
  EXPECT_GT(subtitle->y(), title->y());
  // The header is 636 wide and right() is inclusive, so 635 means the actions reach the trailing
  // edge with no margin.
  EXPECT_EQ(actions->geometry().right(), 635);
  EXPECT_EQ(actions->y(), title->y());
}

// The second icon's loader never yields an image, which forces the drawn mouse.
TEST(AppIconViewTest, DrawsTheImageOrTheMouseOnAnAccentSquare) {
  ui::AppIconView withImage;
  EXPECT_TRUE(withImage.showsImage());
  ui::AppIconView withoutImage(
      [](std::string_view, QSize, qreal) -> std::optional<QImage> { return std::nullopt; });
  EXPECT_FALSE(withoutImage.showsImage());
  for (ui::AppIconView* icon : {&withImage, &withoutImage}) {
    icon->resize(72, 72);
    EXPECT_TRUE(hasSeveralColors(icon->grab().toImage()));
  }
  // The stand-in's corner is clipped round: the very corner stays clear.
  QImage standIn(72, 72, QImage::Format_ARGB32);
  standIn.fill(Qt::transparent);
  // Rendering into a transparent image shows which pixels the icon really paints.
  withoutImage.render(&standIn, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(standIn.pixel(0, 0)), 0);
  // The corner pixel stays clear while a point near the top middle is painted.
  EXPECT_GT(qAlpha(standIn.pixel(36, 4)), 0);
}

}  // namespace
}  // namespace clikora::testing
