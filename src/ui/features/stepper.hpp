#pragma once

#include <QWidget>
#include <cstdint>

class QAbstractButton;

namespace clikora::ui {

// A small pair of arrows that steps an integer up or down by a fixed step within
// a closed range; held down, an arrow repeats. A step emits stepped(newValue);
// setValue() from code emits nothing and keeps the stepper in line with the
// model. At a bound the arrow toward it does nothing; a step that would pass a
// bound lands on it.
class Stepper final : public QWidget {
  Q_OBJECT

 public:
  Stepper(std::int64_t minimum, std::int64_t maximum, std::int64_t step, QWidget* parent = nullptr);

  [[nodiscard]] std::int64_t value() const { return value_; }
  void setValue(std::int64_t value);
  [[nodiscard]] QAbstractButton* incrementButton() const { return increment_; }
  [[nodiscard]] QAbstractButton* decrementButton() const { return decrement_; }

 Q_SIGNALS:
  void stepped(std::int64_t newValue);

 private:
  void stepBy(int direction);

  std::int64_t minimum_;
  std::int64_t maximum_;
  std::int64_t step_;
  std::int64_t value_;
  QAbstractButton* increment_;
  QAbstractButton* decrement_;
};

}  // namespace clikora::ui
