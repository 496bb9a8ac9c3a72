/*
 * Builds the Activity page from the mouse activity statistics held by AppState. ActivityCards
 * observes the model through ModelRefresh. On each notification it compares the statistics and the
 * selected buttons with what it last built, and if they differ it discards its cards and builds
 * new ones: either an empty-state card, or a debounce card with totals and per-button counters
 * plus a card of recent logs. The header's Reset button is bound to the same model separately, so
 * it can clear the statistics and follow whether any remain.
 */
#include "ui/window/activity_cards.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/activity_text.hpp"
#include "ui/window/activity_views.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::ui {

namespace {

constexpr int kEmptyStateMinimumHeight = 240;

struct CounterKind {
  const char* title;
  // Pointer to the MouseActivityStats member that holds this kind's count, read as stats.*counter.
  std::int64_t MouseActivityStats::*counter;
  std::string_view icon;
  // A function rather than a colour, so the colour is produced when the row is built.
  QColor (*color)();
  const char* name;
};

// Side is handled after the switch so that every path returns; a value outside the enumerators is
// also treated as side.
CounterKind counterKind(MouseActivityButton button) {
  switch (button) {
    case MouseActivityButton::left:
      return {"Left button", &MouseActivityStats::leftClicks, "l.circle.fill", ActivityColors::blue,
              "left"};
    case MouseActivityButton::right:
      return {"Right button", &MouseActivityStats::rightClicks, "r.circle.fill",
              ActivityColors::red, "right"};
    case MouseActivityButton::middle:
      return {"Middle button", &MouseActivityStats::middleClicks, "m.circle.fill",
              ActivityColors::green, "middle"};
    case MouseActivityButton::side:
      break;
  }
  return {"Side buttons", &MouseActivityStats::sideClicks, "plus.circle", ActivityColors::orange,
          "side"};
}

QLabel* textLabel(const QString& text, TextStyle style, bool secondary = false) {
  auto* shown = new QLabel(text);
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(textFont(style));
  if (secondary) makeSecondary(shown);
  return shown;
}

// Installs the layout on owner with no margins, so the spacing given is the only gap between
// items.
QVBoxLayout* bareStack(QWidget* owner, int spacing) {
  auto* stack = new QVBoxLayout(owner);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(spacing);
  return stack;
}

SettingsCard* emptyCard() {
  auto* content = new QWidget;
  // Keeps the empty state from collapsing; the stretches above and below centre the content
  // vertically within it.
  content->setMinimumHeight(kEmptyStateMinimumHeight);
  auto* stack = bareStack(content, 10);
  stack->addStretch(1);
  auto* symbol = new SymbolView("cursorarrow.click.badge.clock", 32);
  symbol->setObjectName(QStringLiteral("activity.emptySymbol"));
  // A tint function rather than a fixed colour, so the symbol follows a palette change at 45% of
  // the secondary text colour.
  symbol->setPaletteTint(
      [](const QPalette& colors) { return withOpacity(secondaryTextColor(colors), 0.45); });
  stack->addWidget(symbol, 0, Qt::AlignHCenter);
  stack->addWidget(
      textLabel(QStringLiteral("No activity for Click debounce yet"), TextStyle::headline), 0,
      Qt::AlignHCenter);
  stack->addWidget(
      textLabel(QStringLiteral("Activity appears after protected mouse buttons are used."),
                TextStyle::subheadline, true),
      0, Qt::AlignHCenter);
  stack->addStretch(1);
  auto* card = new SettingsCard(content);
  card->setObjectName(QStringLiteral("activity.emptyCard"));
  return card;
}

SettingsCard* debounceCard(const MouseActivityStats& stats,
                           const std::vector<MouseActivityButton>& buttons) {
  auto* content = new QWidget;
  auto* stack = bareStack(content, 16);
  stack->addWidget(textLabel(QStringLiteral("Click debounce"), TextStyle::headline));

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  auto* total =
      new ActivityMetricCard(QStringLiteral("Total clicks"), formattedCount(stats.protectedClicks),
                             "cursorarrow.click", accentColor(content->palette()));
  total->setObjectName(QStringLiteral("activity.totalClicks"));
  auto* prevented = new ActivityMetricCard(QStringLiteral("Prevented double clicks"),
                                           formattedCount(stats.preventedDoubleClicks),
                                           "shield.fill", ActivityColors::orange());
  prevented->setObjectName(QStringLiteral("activity.preventedDoubleClicks"));
  tiles->addWidget(total, 1);
  tiles->addWidget(prevented, 1);
  stack->addLayout(tiles);
  stack->addWidget(new Divider);

  // When no buttons are selected, the totals stay and a note takes the place of the counter rows.
  if (buttons.empty()) {
    auto* none = textLabel(QStringLiteral("No buttons selected in Click debounce."),
                           TextStyle::subheadline, true);
    none->setObjectName(QStringLiteral("activity.noButtons"));
    stack->addWidget(none);
  } else {
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("activity.buttonRows"));
    auto* rowStack = bareStack(rows, 10);
    // Counter rows follow the order of buttons.
    for (const MouseActivityButton button : buttons) {
      const CounterKind kind = counterKind(button);
      QWidget* row = activityCounterRow(QString::fromUtf8(kind.title), stats.*kind.counter,
                                        kind.icon, kind.color());
      row->setObjectName(QStringLiteral("activity.buttonRow.") + QString::fromUtf8(kind.name));
      rowStack->addWidget(row);
    }
    stack->addWidget(rows);
  }
  auto* card = new SettingsCard(content);
  card->setObjectName(QStringLiteral("activity.debounceCard"));
  return card;
}

SettingsCard* logsCard(const std::vector<MouseActivityLogEntry>& logs) {
  auto* content = new QWidget;
  auto* stack = bareStack(content, 12);
  stack->addWidget(textLabel(QStringLiteral("Recent Logs"), TextStyle::headline));
  auto* box = new RoundedPanel(kActivityCornerRadius, 0.35);
  box->setObjectName(QStringLiteral("activity.logList"));
  auto* list = bareStack(box, 0);
  const QColor accent = accentColor(content->palette());
  for (std::size_t index = 0; index < logs.size(); ++index) {
    const MouseActivityLogEntry& entry = logs[index];
    // Prevented double clicks are orange; every other kind takes the accent.
    const QColor color =
        entry.kind == MouseActivityKind::preventedDoubleClick ? ActivityColors::orange() : accent;
    auto* row = new ActivityLogRow(entry, activityLogTimeText(entry.date),
                                   activityGapText(entry.gapMs), color);
    row->setObjectName(QStringLiteral("activity.logRow.") + QString::number(index));
    list->addWidget(row);
    // No divider goes below the entry whose id matches the last entry's, so the list ends without
    // a trailing line.
    if (entry.id != logs.back().id) list->addWidget(new Divider);
  }
  stack->addWidget(box);
  auto* card = new SettingsCard(content);
  card->setObjectName(QStringLiteral("activity.logsCard"));
  return card;
}

// The page's cards, rebuilt when what they show changes.
class ActivityCards final : public QWidget {
 public:
  ActivityCards(AppState& appState, std::shared_ptr<MainQueue> mainQueue)
      : appState_(appState), refresh_(std::move(mainQueue), [this] { refresh(); }) {
    setObjectName(QStringLiteral("activity.cards"));
    // The layout is installed on this widget and reached later through layout().
    bareStack(this, PageFrame::spacing);
    refresh_.observe(appState_);
    refresh();
  }

 private:
  void refresh() {
    const MouseActivityStats& stats = appState_.mouseActivityStats;
    const std::vector<MouseActivityButton> buttons =
        selectedActivityButtons(appState_.targetedButtons);
    // Skips the rebuild when nothing shown has changed; the first call always builds, since
    // shownStats_ starts empty.
    if (shownStats_ == stats && shownButtons_ == buttons) return;
    shownStats_ = stats;
    shownButtons_ = buttons;

    // Calling takeAt(0) until it returns null empties the layout, and deleting each widget removes
    // the old cards along with their children.
    while (QLayoutItem* item = layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // Empty statistics show only the empty card, whatever buttons are selected.
    if (stats.isEmpty()) {
      layout()->addWidget(emptyCard());
      return;
    }
    layout()->addWidget(debounceCard(stats, buttons));
    // The logs are chosen from stats using the same button list as the counter rows.
    layout()->addWidget(logsCard(selectedActivityLogs(stats, buttons)));
  }

  AppState& appState_;
  ModelRefresh refresh_;
  std::optional<MouseActivityStats> shownStats_;
  std::vector<MouseActivityButton> shownButtons_;
};

// Keeps "Reset" disabled while there is nothing to reset.
class ResetButtonBinding final : public QObject {
 public:
  // Parented to the button; it reads the model during construction, so the button starts in the
  // right state.
  ResetButtonBinding(QPushButton& button, AppState& appState, std::shared_ptr<MainQueue> mainQueue)
      : QObject(&button),
        button_(button),
        appState_(appState),
        refresh_(std::move(mainQueue), [this] { refresh(); }) {
    connect(&button_, &QPushButton::clicked, this, [this] { appState_.resetMouseActivity(); });
    refresh_.observe(appState_);
    refresh();
  }

 private:
  // Enabled exactly when the statistics hold something, the opposite of the condition for the
  // empty card.
  void refresh() { button_.setEnabled(!appState_.mouseActivityStats->isEmpty()); }

  QPushButton& button_;
  AppState& appState_;
  ModelRefresh refresh_;
};

}  // namespace

QAbstractButton* makeActivityResetButton(AppState& appState, std::shared_ptr<MainQueue> mainQueue) {
  auto* button = new QPushButton(QStringLiteral("Reset"));
  button->setObjectName(QStringLiteral("activity.reset"));
  // The button owns the binding through its QObject parent.
  new ResetButtonBinding(*button, appState, std::move(mainQueue));
  return button;
}

void addActivityCards(PageFrame& page, AppState& appState, std::shared_ptr<MainQueue> mainQueue) {
  // A single widget holds all the cards, so a rebuild never touches the page's other children.
  page.addWidget(new ActivityCards(appState, std::move(mainQueue)));
}

}  // namespace clikora::ui
