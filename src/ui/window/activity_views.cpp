/*
 * Builds the activity page's widgets: metric cards, log rows and counter rows. Each text comes
 * from one label helper that sets an object name, plain-text format and a font. The object names
 * let ActivityLogRow::texts find the labels again without storing pointers to them. Symbols sit in
 * a fixed-width column, so rows with different icons start their titles at the same x position.
 */
#include "ui/window/activity_views.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/qt_text.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/activity_text.hpp"

namespace clikora::ui {

namespace {

constexpr int kSymbolColumnWidth = 22;

// A symbol centred in the 22-wide column rows align their titles after.
QWidget* symbolColumn(std::string_view icon, int size, const QColor& color) {
  auto* column = new QWidget;
  column->setFixedWidth(kSymbolColumnWidth);
  auto* layout = new QHBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SymbolView(icon, size, color), 0, Qt::AlignCenter);
  return column;
}

// Plain-text format stops logged names from being read as rich text. The object name is the key
// that texts() searches for, and secondary passes the label through makeSecondary.
QLabel* label(const QString& text, const QFont& font, const char* name, bool secondary = false) {
  auto* shown = new QLabel(text);
  shown->setObjectName(QString::fromUtf8(name));
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(font);
  if (secondary) makeSecondary(shown);
  return shown;
}

// Takes the font by value, so a caller can change the weight of a shared text style without
// altering the original.
QFont withWeight(QFont font, QFont::Weight weight) {
  font.setWeight(weight);
  return font;
}

}  // namespace

// Orange is the only colour not fixed in the header; it follows warningColor().
QColor ActivityColors::orange() {
  return warningColor();
}

// value_ is built in the initialiser list so that value() can read the label back later. The title
// label is added to the layout but not stored.
ActivityMetricCard::ActivityMetricCard(const QString& title, const QString& value,
                                       std::string_view icon, const QColor& color, QWidget* parent)
    : RoundedPanel(kActivityCornerRadius, 0.55, parent),
      value_(label(value, withWeight(systemFont(26), QFont::DemiBold), "value")),
      icon_(icon),
      color_(color) {
  // The card grows horizontally but keeps a fixed height, so cards placed side by side share the
  // width evenly.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(10);
  stack->addWidget(new SymbolView(icon, 18, color), 0, Qt::AlignLeft);
  stack->addWidget(value_);
  stack->addWidget(label(title, textFont(TextStyle::caption), "title", true));
}

QString ActivityMetricCard::value() const {
  return value_->text();
}

ActivityLogRow::ActivityLogRow(const MouseActivityLogEntry& entry, const QString& timeText,
                               const QString& gapText, const QColor& color, QWidget* parent)
    : QWidget(parent), entry_(entry), color_(color) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  // The symbol comes from the entry's kind, drawn in the colour the caller passes.
  row->addWidget(symbolColumn(iconName(entry.kind), 16, color));

  auto* leading = new QVBoxLayout;
  leading->setSpacing(3);
  auto* titles = new QHBoxLayout;
  titles->setSpacing(6);
  titles->addWidget(label(qText(title(entry.kind)), systemFont(13, QFont::DemiBold), "kind"));
  titles->addWidget(
      label(qText(title(entry.button)), textFont(TextStyle::caption), "button", true));
  titles->addStretch(1);
  leading->addLayout(titles);
  // A monospaced caption font keeps the digits of the times aligned from row to row.
  leading->addWidget(label(timeText, monospacedFont(textFont(TextStyle::caption)), "time", true));
  row->addLayout(leading);
  // This stretch pushes the gap and debounce column to the trailing edge.
  row->addStretch(1);

  auto* trailing = new QVBoxLayout;
  trailing->setSpacing(3);
  trailing->addWidget(
      label(gapText, monospacedFont(withWeight(textFont(TextStyle::subheadline), QFont::DemiBold)),
            "gap"),
      0, Qt::AlignRight);
  trailing->addWidget(label(activityDebounceText(entry.debounceTimeMs),
                            textFont(TextStyle::caption), "debounce", true),
                      0, Qt::AlignRight);
  row->addLayout(trailing);
}

// Looks up each label by the object name set in the constructor. These five names must match the
// ones passed to label(), because findChild returns null for a name it cannot find.
QStringList ActivityLogRow::texts() const {
  QStringList shown;
  for (const char* name : {"kind", "button", "time", "gap", "debounce"})
    shown << findChild<QLabel*>(QString::fromUtf8(name))->text();
  return shown;
}

// Returns a widget without a parent; Qt takes ownership once the caller adds it to a layout.
QWidget* activityCounterRow(const QString& title, std::int64_t value, std::string_view icon,
                            const QColor& color) {
  auto* rowWidget = new QWidget;
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(symbolColumn(icon, 16, color));
  row->addWidget(label(title, textFont(TextStyle::subheadline), "title"));
  row->addStretch(1);
  // The count is grouped by formattedCount and drawn in a monospaced semibold font, so counts with
  // the same number of digits line up across rows.
  row->addWidget(label(
      formattedCount(value),
      monospacedFont(withWeight(textFont(TextStyle::subheadline), QFont::DemiBold)), "count"));
  return rowWidget;
}

}  // namespace clikora::ui
