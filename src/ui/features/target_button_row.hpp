#pragma once

#include <QToolButton>
#include <cstddef>
#include <memory>

#include "app/app_state.hpp"
#include "settings/target_button.hpp"
#include "ui/features/circle_icon.hpp"

class QAction;
class QLabel;

namespace clikora::ui {

class Stepper;

// One recorded button of the Click debounce card: its icon and name, a stepper
// for its debounce time (10 to 1000 ms in steps of 10) with the time beside it,
// and a menu with "Remove". The row stands for the entry it was last given at its
// position in the model's list; the stepper and "Remove" act on that position
// only while the element there is still that entry, so a row left over from an
// older list never changes or removes another button.
class TargetButtonRow final : public RoundedPanel {
  Q_OBJECT

 public:
  explicit TargetButtonRow(std::shared_ptr<AppState> appState, QWidget* parent = nullptr);

  // Shows `button`, the element at `index` of the model's list.
  void setEntry(std::size_t index, const TargetButton& button);
  [[nodiscard]] const TargetButton& entry() const { return entry_; }

  [[nodiscard]] Stepper* stepper() const { return stepper_; }
  [[nodiscard]] QAction* removeAction() const { return remove_; }

 private:
  void writeDebounceTime(std::int64_t milliseconds);
  void removeEntry();
  [[nodiscard]] bool entryIsCurrent() const;
  void renameParts();

  std::shared_ptr<AppState> appState_;
  std::size_t index_ = 0;
  TargetButton entry_;
  CircleIcon* icon_;
  QLabel* name_;
  Stepper* stepper_;
  QLabel* value_;
  QToolButton* menuButton_;
  QAction* remove_;
};

}  // namespace clikora::ui
