#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QSlider;

namespace clikora::ui {

class SegmentedControl;
class SymbolView;

// A row with a title at the leading edge and a 220-wide segmented picker at the
// trailing edge. The picker shows the segment `read` names; choosing a segment
// calls `write` with its index, and nothing is written before that.
class PickerRow final : public QWidget {
  Q_OBJECT

 public:
  PickerRow(const QString& name, const QString& title, const std::vector<QString>& choices,
            std::function<int()> read, std::function<void(int)> write, QWidget* parent = nullptr);

  void refresh();
  [[nodiscard]] SegmentedControl* picker() const { return picker_; }

 private:
  SegmentedControl* picker_;
  std::function<int()> read_;
};

// How a custom value is shown: its slider's range, the symbols at the two ends,
// and the label's printf format and width.
struct CustomValueLook {
  double minimum = 0;
  double maximum = 1;
  std::string minimumSymbol;
  std::string maximumSymbol;
  const char* format = "%.0f";
  int labelWidth = 32;
};

// A free value between two ends: a symbol, a continuous slider, a symbol and the
// value printed with the format. Every step of the slider writes at once. A stored
// value outside the range (or not a number) is shown as stored and sets the
// slider to the nearer end (the low end for a non-number) without writing.
class CustomValueRow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int sliderSteps = 1000;

  CustomValueRow(const QString& name, CustomValueLook look, std::function<double()> read,
                 std::function<void(double)> write, QWidget* parent = nullptr);

  void refresh();
  [[nodiscard]] QSlider* slider() const { return slider_; }
  [[nodiscard]] QLabel* valueLabel() const { return value_; }

  // The slider position that shows `value`, and the value at a position.
  [[nodiscard]] static int positionFor(double value, double minimum, double maximum);
  [[nodiscard]] static double valueAt(int position, double minimum, double maximum);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tintSymbols();

  CustomValueLook look_;
  SymbolView* minimumSymbol_;
  QSlider* slider_;
  SymbolView* maximumSymbol_;
  QLabel* value_;
  std::function<double()> read_;
};

}  // namespace clikora::ui
