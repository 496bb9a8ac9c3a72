/*
 * Tests small reusable widgets one at a time, built alone and driven through the shared click and
 * processEvents helpers. The switch, toggle row, link row and segmented control are checked for
 * which user input changes them, and for the rule that changes made from code emit no user signal.
 * Further tests cover a card's content margins, a symbol tint that follows the palette, monospaced
 * text fonts, and a model refresh that merges many change notices into one deferred call.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "platform/sim/virtual_scheduler.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/settings_toggle_row.hpp"
#include "ui/widgets/switch.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {
namespace {

using ui::LinkRow;
using ui::SegmentedControl;
using ui::SettingsCard;
using ui::SettingsToggleRow;
using ui::Switch;

TEST(SwitchTest, AClickAnywhereInItsRectangleFlipsItOnce) {
  Switch toggle;
  toggle.resize(toggle.sizeHint());
  QSignalSpy clicks(&toggle, &Switch::clicked);
  const QRect area = toggle.rect();
  const std::vector<QPoint> points{area.center(), area.topLeft(), area.bottomRight(),
                                   QPoint(area.right(), area.top())};
  // The expected state flips with every click. Four clicks leave the switch off again, so the
  // Space key below must be what turns it on.
  bool expected = false;
  for (const QPoint& point : points) {
    click(&toggle, point);
    expected = !expected;
    EXPECT_EQ(toggle.isChecked(), expected) << point.x() << "," << point.y();
  }
  EXPECT_EQ(clicks.count(), static_cast<int>(points.size()));

  toggle.setChecked(false);
  EXPECT_EQ(clicks.count(), static_cast<int>(points.size())) << "code changes stay silent";
  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_TRUE(toggle.isChecked());
}

TEST(SettingsToggleRowTest, OnlyTheSwitchChangesTheSetting) {
  SettingsToggleRow row(QStringLiteral("Launch at login"),
                        QStringLiteral("Start with the session"));
  row.resize(500, row.sizeHint().height());
  row.show();
  processEvents();
  QSignalSpy toggled(&row, &SettingsToggleRow::toggled);

  // The title label and the row's middle are clicked first. Neither may toggle the setting,
  // because only the switch does.
  click(row.titleLabel());
  click(&row, QPoint(row.width() / 2, row.height() / 2));
  EXPECT_EQ(toggled.count(), 0);
  EXPECT_FALSE(row.isOn());

  click(row.toggle());
  ASSERT_EQ(toggled.count(), 1);
  // The signal's first argument carries the new state.
  EXPECT_TRUE(toggled.at(0).at(0).toBool());
  EXPECT_TRUE(row.isOn());

  row.setOn(false);
  EXPECT_FALSE(row.isOn());
  EXPECT_EQ(toggled.count(), 1) << "code changes stay silent";
}

// A row made without an explanation and one given an empty string must match in both visibility
// and size hint.
TEST(SettingsToggleRowTest, AnEmptyExplanationLooksLikeNone) {
  SettingsToggleRow absent(QStringLiteral("Title"));
  SettingsToggleRow empty(QStringLiteral("Title"), QString());
  SettingsToggleRow present(QStringLiteral("Title"), QStringLiteral("Explanation"));
  for (SettingsToggleRow* row : {&absent, &empty, &present}) {
    row->resize(400, 100);
    row->show();
  }
  processEvents();
  EXPECT_FALSE(absent.subtitleLabel()->isVisible());
  EXPECT_FALSE(empty.subtitleLabel()->isVisible());
  EXPECT_TRUE(present.subtitleLabel()->isVisible());
  EXPECT_EQ(absent.sizeHint(), empty.sizeHint());
  EXPECT_GT(present.sizeHint().height(), empty.sizeHint().height());
}

// The points reach the left edge, the right edge near the top and the bottom row. Each click must
// call the opener exactly once with the same address.
TEST(LinkRowTest, AClickAnywhereInTheRowOpensTheAddressOnce) {
  std::vector<QUrl> opened;
  LinkRow row(QStringLiteral("Official Website"), "globe", QStringLiteral("https://example.org/"),
              [&opened](const QUrl& url) {
                opened.push_back(url);
                return true;
              });
  row.resize(600, row.sizeHint().height());
  const std::vector<QPoint> points{QPoint(2, row.height() / 2), row.rect().center(),
                                   QPoint(row.width() - 3, 2), QPoint(400, row.height() - 1)};
  for (const QPoint& point : points) click(&row, point);
  ASSERT_EQ(opened.size(), points.size());
  for (const QUrl& url : opened) EXPECT_EQ(url, QUrl(QStringLiteral("https://example.org/")));
}

TEST(LinkRowTest, AnAddressThatIsNoURLDoesNothing) {
  // Each of these lacks a full scheme-and-host URL, is a bare path or contains a space. A click on
  // such a row must not reach the opener.
  for (const char* address : {"", "not a url", "example.org/path", "https://",
                              "http://exa mple.org", "/report-issue?type=issue"}) {
    int opened = 0;
    LinkRow row(QStringLiteral("Report Issue"), "exclamationmark.bubble",
                QString::fromUtf8(address), [&opened](const QUrl&) {
                  ++opened;
                  return true;
                });
    row.resize(400, row.sizeHint().height());
    click(&row);
    EXPECT_EQ(opened, 0) << address;
  }
}

TEST(SegmentedControlTest, AClickChoosesOneSegmentAndCodeStaysSilent) {
  SegmentedControl control;
  control.setObjectName(QStringLiteral("general.theme"));
  control.addSegment(QStringLiteral("System"), 0);
  control.addSegment(QStringLiteral("Light"), 1);
  control.addSegment(QStringLiteral("Dark"), 2, "sun.max");
  control.show();
  processEvents();
  QSignalSpy chosen(&control, &SegmentedControl::segmentChosen);
  // No segment is chosen until a click or setCurrentId, which shows as -1.
  EXPECT_EQ(control.currentId(), -1);

  // Segment buttons are named after the control's object name plus the segment id, here
  // "general.theme.2".
  click(findNamed<QAbstractButton>(control, QStringLiteral("general.theme.2")));
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
  click(findNamed<QAbstractButton>(control, QStringLiteral("general.theme.1")));
  EXPECT_EQ(control.currentId(), 1);
  EXPECT_FALSE(control.segment(2)->isChecked());

  control.setCurrentId(0);
  EXPECT_EQ(control.currentId(), 0);
  // An id no segment has clears the choice back to -1 rather than keeping 0.
  control.setCurrentId(7);
  EXPECT_EQ(control.currentId(), -1);
  EXPECT_EQ(chosen.count(), 2) << "code changes stay silent";
}

TEST(SettingsCardTest, NarrowContentSpansTheCardFromItsLeadingEdge) {
  auto* content = new QLabel(QStringLiteral("x"));
  SettingsCard card(content);
  card.resize(600, 80);
  card.show();
  processEvents();
  // The card insets its content by 14 on the left and 12 at the top, and by 14 on the right, so a
  // 600-wide card gives it 572.
  EXPECT_EQ(content->geometry().left(), 14);
  EXPECT_EQ(content->geometry().top(), 12);
  EXPECT_EQ(content->width(), 600 - 2 * 14);
}

// Whether some pixel of the widget's picture is drawn fully in `color`.
bool showsColor(QWidget& widget, const QColor& color) {
  const QImage image = widget.grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == color.rgb() && image.pixelColor(x, y).alpha() == 255)
        return true;
  return false;
}

TEST(SymbolViewTest, APaletteTintFollowsAThemeChange) {
  ui::SymbolView view("shield.fill", 32);
  // The tint is a function of the palette rather than a fixed colour, so it must be worked out
  // again whenever the palette changes.
  view.setPaletteTint([](const QPalette& colors) { return colors.color(QPalette::Highlight); });
  const QColor before(0xC0, 0x10, 0x10);
  const QColor after(0x10, 0xA0, 0x30);
  QPalette colors = view.palette();
  colors.setColor(QPalette::Highlight, before);
  view.setPalette(colors);
  view.show();
  processEvents();
  EXPECT_TRUE(showsColor(view, before));

  colors.setColor(QPalette::Highlight, after);
  view.setPalette(colors);
  processEvents();
  EXPECT_TRUE(showsColor(view, after));
  // No pixel may keep the old colour once the palette changes.
  EXPECT_FALSE(showsColor(view, before));
}

TEST(MonospacedFontTest, EveryStyleAndWeightGivesOneAdvanceForEveryCharacter) {
  // Whatever "monospace" resolves to here: on some machines it is a family that
  // fontconfig does not report fixed-pitch.
  for (const auto style : {ui::TextStyle::title2, ui::TextStyle::headline, ui::TextStyle::body,
                           ui::TextStyle::subheadline, ui::TextStyle::caption}) {
    for (const auto weight : {QFont::Normal, QFont::Medium, QFont::DemiBold}) {
      // The trace packs both loop values into one number; for example style value 2 at Medium
      // (500) reads 2500.
      SCOPED_TRACE(static_cast<int>(style) * 1000 + weight);
      const QFont font = ui::monospacedFont(style, weight);
      EXPECT_TRUE(ui::hasFixedAdvance(font)) << font.family().toStdString();
      // Only the family changes: the size matches the ordinary font of that style, and the weight
      // is the one asked for.
      EXPECT_DOUBLE_EQ(font.pointSizeF(), ui::textFont(style).pointSizeF());
      EXPECT_EQ(font.weight(), weight);
    }
  }
  // A proportional font must fail, so hasFixedAdvance cannot simply answer true for everything.
  EXPECT_FALSE(ui::hasFixedAdvance(ui::textFont(ui::TextStyle::body))) << "a proportional font";
}

TEST(ModelRefreshTest, ManyNoticesMakeOneRefreshOnTheNextTurn) {
  struct Model : ObservableObject {
    Published<int> value{this, 0};
  } model;
  sim::VirtualScheduler scheduler;
  int refreshes = 0;
  int seen = -1;
  auto refresh = std::make_unique<ui::ModelRefresh>(scheduler.mainQueue(), [&] {
    ++refreshes;
    seen = *model.value;
  });
  refresh->observe(model);

  model.value = 1;
  model.value = 2;
  // Changes only schedule the refresh on the main queue; it runs when the scheduler is run.
  EXPECT_EQ(refreshes, 0) << "never inside the notice";
  scheduler.runUntilIdle();
  EXPECT_EQ(refreshes, 1);
  // Two changes made one refresh, and it read the latest value.
  EXPECT_EQ(seen, 2);

  model.value = 3;
  // Destroying the refresh object while a run is still queued must cancel that run.
  refresh.reset();
  scheduler.runUntilIdle();
  EXPECT_EQ(refreshes, 1) << "a refresh pending when the view goes does not run";
  // After destruction, later changes schedule nothing either.
  model.value = 4;
  scheduler.runUntilIdle();
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace clikora::testing
