/*
 * Tests the Activity page. It covers which cards show for empty and filled statistics, the reset
 * button, counter rows per recorded button kind, number formatting, each log row's text, time,
 * colour and symbol, and the filtering of log rows to recorded kinds. The fixture keeps one app
 * state and rebuilds the page on build(). setStats and setButtons write into that state and run
 * the scheduler, and the page is then read back through object names.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "page_test_fixture.hpp"
#include "platform/events.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/activity_cards.hpp"
#include "ui/window/activity_text.hpp"
#include "ui/window/activity_views.hpp"

namespace clikora::testing {
namespace {

namespace type = platform::event_type;
using Button = MouseActivityButton;
using Kind = MouseActivityKind;

// A target button of one event type with an optional button number. The tests vary only the type
// and the number.
TargetButton recorded(std::uint32_t type, std::optional<std::int64_t> number = std::nullopt) {
  return TargetButton{type, number, 200};
}

// Each entry gets a fresh random id. A nullopt gap marks a first click, which rows show as "First
// click" instead of a time.
MouseActivityLogEntry logEntry(Button button, Kind kind, std::optional<std::int64_t> gapMs = 85,
                               std::int64_t debounceTimeMs = 200, Date date = {}) {
  return MouseActivityLogEntry{Uuid::random(), date, button, kind, gapMs, debounceTimeMs};
}

// Sets the locale and the local time zone for one test.
class PinnedLocaleAndZone {
 public:
  PinnedLocaleAndZone(const QLocale& locale, const char* zone)
      : locale_(QLocale()), zone_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
    QLocale::setDefault(locale);
    qputenv("TZ", zone);
  }
  ~PinnedLocaleAndZone() {
    QLocale::setDefault(locale_);
    // A TZ that was unset before is unset again, not left empty.
    if (hadZone_)
      qputenv("TZ", zone_);
    else
      qunsetenv("TZ");
  }
  PinnedLocaleAndZone(const PinnedLocaleAndZone&) = delete;
  PinnedLocaleAndZone& operator=(const PinnedLocaleAndZone&) = delete;

 private:
  QLocale locale_;
  QByteArray zone_;
  bool hadZone_;
};

class ActivityPageTest : public PageTest {
 protected:
  void build() {
    // The app state is made only once, so a second build shows the same statistics. The reset
    // button is made first and handed to the page header.
    if (!appState) makeState();
    page = std::make_unique<ui::PageFrame>();
    reset = ui::makeActivityResetButton(*appState, scheduler.mainQueue());
    page->addWidget(ui::pageHeader(QStringLiteral("Activity"), {}, reset));
    ui::addActivityCards(*page, *appState, scheduler.mainQueue());
    show(*page);
  }
  // Both setters write into the shared state and then run the scheduler, so the page's updates are
  // applied before the test looks.
  void setStats(const MouseActivityStats& stats) {
    appState->mouseActivityStats = stats;
    run();
  }
  void setButtons(std::vector<TargetButton> buttons) {
    appState->targetedButtons = std::move(buttons);
    run();
  }
  template <typename T = QWidget>
  T* shown(const char* name) const {
    // Searches all descendants by object name. A null result is how the tests see that a card is
    // absent.
    return page->findChild<T*>(QString::fromUtf8(name));
  }
  // The names of the counter rows, top to bottom.
  QStringList counterRows() const {
    QStringList names;
    const auto* rows = shown("activity.buttonRows");
    if (rows == nullptr) return names;
    // Only the last dotted part of each row's name is kept, so activity.buttonRow.left becomes
    // left.
    for (int index = 0; index < rows->layout()->count(); ++index)
      names << rows->layout()->itemAt(index)->widget()->objectName().section('.', -1);
    return names;
  }
  std::vector<ui::ActivityLogRow*> logRows() const {
    std::vector<ui::ActivityLogRow*> rows;
    const auto* list = shown("activity.logList");
    if (list == nullptr) return rows;
    // Dividers between the rows are not ActivityLogRow and are skipped.
    for (int index = 0; index < list->layout()->count(); ++index)
      if (auto* row = qobject_cast<ui::ActivityLogRow*>(list->layout()->itemAt(index)->widget()))
        rows.push_back(row);
    return rows;
  }
  int logDividers() const {
    const auto* list = shown("activity.logList");
    return list == nullptr ? 0 : static_cast<int>(list->findChildren<ui::Divider*>().size());
  }
  static MouseActivityStats filledStats() {
    // Four log entries (left, right, left, side) and three protected clicks, so the total card
    // reads 3.
    MouseActivityStats stats;
    stats.protectedClicks = 3;
    stats.preventedDoubleClicks = 1;
    stats.leftClicks = 2;
    stats.rightClicks = 1;
    stats.sideClicks = 1;
    stats.logs = {logEntry(Button::left, Kind::protectedClick),
                  logEntry(Button::right, Kind::preventedDoubleClick),
                  logEntry(Button::left, Kind::protectedClick),
                  logEntry(Button::side, Kind::protectedClick)};
    return stats;
  }

  std::unique_ptr<ui::PageFrame> page;
  QAbstractButton* reset = nullptr;
};

TEST_F(ActivityPageTest, EmptyStatisticsShowOneCardAndResetReturnsToIt) {
  build();
  setButtons({recorded(type::leftMouseDown)});
  EXPECT_NE(shown("activity.emptyCard"), nullptr);
  EXPECT_EQ(shown("activity.debounceCard"), nullptr);
  EXPECT_EQ(shown("activity.logsCard"), nullptr);
  // With nothing recorded, reset has nothing to clear and is disabled.
  EXPECT_FALSE(reset->isEnabled());

  setStats(filledStats());
  EXPECT_EQ(shown("activity.emptyCard"), nullptr);
  EXPECT_NE(shown("activity.debounceCard"), nullptr);
  EXPECT_NE(shown("activity.logsCard"), nullptr);
  ASSERT_TRUE(reset->isEnabled());

  // Reset empties both the counters and the log, and the page goes back to the single empty card.
  click(reset);
  run();
  EXPECT_TRUE(appState->mouseActivityStats->isEmpty());
  EXPECT_TRUE(appState->mouseActivityStats->logs.empty());
  EXPECT_NE(shown("activity.emptyCard"), nullptr);
  EXPECT_EQ(shown("activity.debounceCard"), nullptr);
  EXPECT_FALSE(reset->isEnabled());
}

TEST_F(ActivityPageTest, CounterRowsFollowTheRecordedButtonKindsInFirstSeenOrder) {
  struct Case {
    const char* what;
    std::vector<TargetButton> buttons;
    QStringList rows;
  };
  // In the first case, left, side 3, right and side 4 give left, side, right: side buttons merge
  // into one row, placed where the first appeared. A key press makes no row, and when no row is
  // left the noButtons text shows instead.
  const std::vector<Case> cases{
      {"side buttons share one row at the first one's place",
       {recorded(type::leftMouseDown), recorded(type::otherMouseDown, 3),
        recorded(type::rightMouseDown), recorded(type::otherMouseDown, 4)},
       {"left", "side", "right"}},
      {"two side buttons",
       {recorded(type::otherMouseDown, 4), recorded(type::otherMouseDown, 3)},
       {"side"}},
      {"button 2 is middle, no number is side",
       {recorded(type::otherMouseDown, 2), recorded(type::otherMouseDown)},
       {"middle", "side"}},
      {"a press of no button kind",
       {recorded(type::keyDown), recorded(type::rightMouseDown)},
       {"right"}},
      {"nothing recorded", {}, {}},
  };
  // One page serves every case in turn, so each setButtons must rebuild the rows from scratch.
  build();
  setStats(filledStats());
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    setButtons(entry.buttons);
    EXPECT_EQ(counterRows(), entry.rows);
    EXPECT_EQ(shown("activity.noButtons") != nullptr, entry.rows.isEmpty());
  }
}

TEST_F(ActivityPageTest, CountsAreGroupedButGapsAndDebounceTimesAreNot) {
  // US English groups thousands with a comma, which the counters use, and UTC0 keeps times fixed.
  const PinnedLocaleAndZone pinned(QLocale(QLocale::English, QLocale::UnitedStates), "UTC0");
  build();
  MouseActivityStats stats;
  stats.protectedClicks = 1234;
  stats.preventedDoubleClicks = 12345;
  stats.leftClicks = 4000;
  stats.sideClicks = 9999;
  stats.logs = {logEntry(Button::side, Kind::preventedDoubleClick, 1234, 1000),
                logEntry(Button::left, Kind::protectedClick, std::nullopt, 200)};
  setButtons({recorded(type::leftMouseDown), recorded(type::otherMouseDown, 5)});
  setStats(stats);

  // "Total clicks" is the protected clicks alone, not the sum of the per-button counters.
  EXPECT_EQ(shown<ui::ActivityMetricCard>("activity.totalClicks")->value(), "1,234");
  EXPECT_EQ(shown<ui::ActivityMetricCard>("activity.preventedDoubleClicks")->value(), "12,345");
  EXPECT_EQ(shown("activity.buttonRow.left")->findChild<QLabel*>("count")->text(), "4,000");
  EXPECT_EQ(shown("activity.buttonRow.side")->findChild<QLabel*>("count")->text(), "9,999");

  const auto rows = logRows();
  ASSERT_EQ(rows.size(), 2U);
  // The first three texts are kind, button and time. Gap and debounce times stay ungrouped, as in
  // "1234 ms", and a missing gap reads "First click".
  EXPECT_EQ(rows[0]->texts().mid(3), QStringList({"1234 ms", "debounce 1000 ms"}));
  EXPECT_EQ(rows[1]->texts().mid(3), QStringList({"First click", "debounce 200 ms"}));
}

TEST_F(ActivityPageTest, ALogRowShowsItsKindButtonLocalTimeAndColour) {
  // 14:03:07.045 in a zone five and a half hours ahead of UTC is 08:33:07.045 UTC.
  const PinnedLocaleAndZone pinned(QLocale(QLocale::English, QLocale::UnitedStates), "IST-5:30");
  const Date date = Date::fromUnixSeconds(1'765'701'187.045);  // 2025-12-14 08:33:07.045 UTC
  // The time is shown in the local zone, with milliseconds.
  EXPECT_EQ(ui::activityLogTimeText(date), QStringLiteral("14:03:07.045"));

  build();
  MouseActivityStats stats = filledStats();
  stats.logs = {logEntry(Button::right, Kind::preventedDoubleClick, 40, 200, date),
                logEntry(Button::left, Kind::protectedClick, std::nullopt, 200, date)};
  setButtons({recorded(type::leftMouseDown), recorded(type::rightMouseDown)});
  setStats(stats);

  const auto rows = logRows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0]->texts(),
            QStringList({"Prevented repeat", "Right", "14:03:07.045", "40 ms", "debounce 200 ms"}));
  // A prevented repeat is orange with a shield. A protected click takes the palette's accent
  // colour and a click symbol.
  EXPECT_EQ(rows[0]->color(), ui::ActivityColors::orange());
  EXPECT_EQ(rows[0]->findChild<ui::SymbolView*>()->symbol(), "shield.fill");
  EXPECT_EQ(rows[1]->texts(), QStringList({"Protected click", "Left", "14:03:07.045", "First click",
                                           "debounce 200 ms"}));
  EXPECT_EQ(rows[1]->color(), ui::accentColor(rows[1]->palette()));
  EXPECT_EQ(rows[1]->findChild<ui::SymbolView*>()->symbol(), "cursorarrow.click");
}

TEST_F(ActivityPageTest, TheLogKeepsOnlyRecordedKindsWithADividerBetweenRows) {
  struct Case {
    const char* what;
    std::vector<TargetButton> buttons;
    std::vector<Button> rows;
  };
  // filledStats logs left, right, left, side, and only entries whose button was recorded remain,
  // in log order. Button number 2 counts as middle, for which no entry exists, so that case shows
  // no rows.
  const std::vector<Case> cases{
      {"left only", {recorded(type::leftMouseDown)}, {Button::left, Button::left}},
      {"one entry", {recorded(type::rightMouseDown)}, {Button::right}},
      {"no entry of the kind", {recorded(type::otherMouseDown, 2)}, {}},
      {"all kinds",
       {recorded(type::otherMouseDown, 7), recorded(type::leftMouseDown),
        recorded(type::rightMouseDown)},
       {Button::left, Button::right, Button::left, Button::side}},
  };
  build();
  const MouseActivityStats stats = filledStats();
  setStats(stats);
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    setButtons(entry.buttons);
    std::vector<Button> shownButtons;
    for (const auto* row : logRows()) shownButtons.push_back(row->entry().button);
    EXPECT_EQ(shownButtons, entry.rows);
    // Dividers sit only between rows: two rows give one, and no rows give max(0, -1), which is
    // zero.
    EXPECT_EQ(logDividers(), std::max(0, static_cast<int>(entry.rows.size()) - 1));
    // The logs card stays even when every row is filtered out.
    EXPECT_NE(shown("activity.logsCard"), nullptr);
    // The statistics themselves keep every entry and counter.
    EXPECT_EQ(*appState->mouseActivityStats, stats);
    EXPECT_EQ(shown<ui::ActivityMetricCard>("activity.totalClicks")->value(), "3");
  }
}

}  // namespace
}  // namespace clikora::testing
