/*
 * Shows one targeted button as a panel row: its icon, its name, a Stepper with its millisecond
 * value in a ValueWell, and an ellipsis menu holding Remove. setEntry records the list index and a
 * copy of the entry, then pushes both into the widgets. A step or a Remove first checks
 * entryIsCurrent, which needs the model's element at that index to still equal the recorded copy.
 * It then copies appState_->targetedButtons, changes the copy and assigns the whole list back.
 * Child object names are derived from the row's name.
 */
#include "ui/features/target_button_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <utility>
#include <vector>

#include "settings/config.hpp"
#include "ui/features/stepper.hpp"
#include "ui/features/symbol_button.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr qreal kRowRadius = 8.0;
constexpr int kValueWidth = 34;
constexpr int kMenuButtonSize = 24;
constexpr int kMenuSymbolSize = 15;

}  // namespace

// The stepper's range and step come from Config's debounce limits.
TargetButtonRow::TargetButtonRow(std::shared_ptr<AppState> appState, QWidget* parent)
    : RoundedPanel(kRowRadius, kButtonRowFillOpacity, parent),
      appState_(std::move(appState)),
      icon_(new CircleIcon("questionmark.circle")),
      name_(new QLabel),
      stepper_(new Stepper(Config::minDebounceTimeMs, Config::maxDebounceTimeMs,
                           Config::debounceStepMs)),
      value_(new QLabel),
      menuButton_(new SymbolButton("ellipsis", kMenuSymbolSize)),
      remove_(new QAction(QStringLiteral("Remove"), this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(10);
  row->addWidget(icon_);
  name_->setFont(systemFont(14, QFont::DemiBold));
  row->addWidget(name_);
  row->addStretch(1);

  auto* delay = new ValueWell;
  auto* delayRow = new QHBoxLayout(delay);
  delayRow->setContentsMargins(8, 5, 8, 5);
  delayRow->setSpacing(6);
  delayRow->addWidget(stepper_);
  // A monospaced font, a fixed 34 px width and right alignment keep the number's digits lined up
  // as the value changes.
  value_->setFont(monospacedFont(TextStyle::subheadline, QFont::DemiBold));
  value_->setFixedWidth(kValueWidth);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  delayRow->addWidget(value_);
  auto* unit = new QLabel(QStringLiteral("ms"));
  unit->setFont(textFont(TextStyle::subheadline));
  makeSecondary(unit);
  delayRow->addWidget(unit);
  row->addWidget(delay);

  // The menu is a child of the menu button, which owns it and opens it on press.
  auto* menu = new QMenu(menuButton_);
  menu->addAction(remove_);
  menuButton_->setMenu(menu);
  menuButton_->setFixedSize(kMenuButtonSize, kMenuButtonSize);
  row->addWidget(menuButton_);

  connect(stepper_, &Stepper::stepped, this,
          [this](std::int64_t milliseconds) { writeDebounceTime(milliseconds); });
  connect(remove_, &QAction::triggered, this, [this] { removeEntry(); });
  // Every change of the row's object name renames all its parts.
  connect(this, &QObject::objectNameChanged, this, [this] { renameParts(); });
}

void TargetButtonRow::setEntry(std::size_t index, const TargetButton& button) {
  index_ = index;
  // This copy is what entryIsCurrent compares the model's element against.
  entry_ = button;
  icon_->setSystemName(button.iconName());
  name_->setText(QString::fromStdString(button.buttonName()));
  // setValue emits nothing, so showing an entry never triggers writeDebounceTime.
  stepper_->setValue(button.debounceTimeMs);
  value_->setText(QString::number(button.debounceTimeMs));
}

bool TargetButtonRow::entryIsCurrent() const {
  const std::vector<TargetButton>& buttons = appState_->targetedButtons;
  // Returns false when the index is past the end of a shrunken list, or when the element at the
  // index no longer equals the recorded entry.
  return index_ < buttons.size() && buttons[index_] == entry_;
}

void TargetButtonRow::writeDebounceTime(std::int64_t milliseconds) {
  if (!entryIsCurrent()) return;
  // The list is copied, changed and assigned back as a whole.
  std::vector<TargetButton> buttons = appState_->targetedButtons;
  buttons[index_].debounceTimeMs = milliseconds;
  // The row now stands for the changed entry, so a held arrow steps on from it.
  setEntry(index_, buttons[index_]);
  appState_->targetedButtons = std::move(buttons);
}

void TargetButtonRow::removeEntry() {
  if (!entryIsCurrent()) return;
  std::vector<TargetButton> buttons = appState_->targetedButtons;
  // Only the model's list changes here; the row itself is not removed by this code.
  buttons.erase(buttons.begin() + static_cast<std::ptrdiff_t>(index_));
  appState_->targetedButtons = std::move(buttons);
}

// A row named "r" names its parts "r.icon", "r.name", "r.stepper", "r.value", "r.menu" and
// "r.remove".
void TargetButtonRow::renameParts() {
  const QString name = objectName();
  icon_->setObjectName(name + QStringLiteral(".icon"));
  name_->setObjectName(name + QStringLiteral(".name"));
  stepper_->setObjectName(name + QStringLiteral(".stepper"));
  value_->setObjectName(name + QStringLiteral(".value"));
  menuButton_->setObjectName(name + QStringLiteral(".menu"));
  remove_->setObjectName(name + QStringLiteral(".remove"));
}

}  // namespace clikora::ui
