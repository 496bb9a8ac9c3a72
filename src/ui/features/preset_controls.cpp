/*
 * Builds two kinds of settings row that show a model value through a read callback and change it
 * through a write callback. PickerRow maps choices to segment ids 0 to n−1, so read must return
 * such an index. CustomValueRow maps a double onto a slider of sliderSteps positions between
 * look.minimum and look.maximum, using positionFor and valueAt in both directions. Each row's
 * refresh pulls the current value from read and must be called by the owner whenever the model
 * changes. The custom row sets its slider with signals blocked, so its writes come only from the
 * user's moves.
 */
#include "ui/features/preset_controls.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/widgets/wheel_guard.hpp"

namespace clikora::ui {

namespace {

// Every picker gets this width, whatever the number or length of its choices.
constexpr int kPickerWidth = 220;
constexpr int kEndSymbolSize = 16;

SymbolView* endSymbol(const std::string& name, const QString& objectName) {
  auto* symbol = new SymbolView(name, kEndSymbolSize);
  symbol->setObjectName(objectName);
  return symbol;
}

}  // namespace

PickerRow::PickerRow(const QString& name, const QString& title, const std::vector<QString>& choices,
                     std::function<int()> read, std::function<void(int)> write, QWidget* parent)
    : QWidget(parent), picker_(new SegmentedControl), read_(std::move(read)) {
  setObjectName(name + QStringLiteral(".row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(title);
  label->setFont(systemFont(11, QFont::Medium));
  row->addWidget(label);
  row->addStretch(1);
  picker_->setObjectName(name);
  // Segment ids are the choice indices, so read and write deal in positions within choices.
  for (std::size_t index = 0; index < choices.size(); ++index)
    picker_->addSegment(choices[index], static_cast<int>(index));
  picker_->setFixedWidth(kPickerWidth);
  row->addWidget(picker_);
  // Only write's copy inside the connection is kept; the row stores read_ alone, for refresh.
  connect(picker_, &SegmentedControl::segmentChosen, this,
          [write = std::move(write)](int id) { write(id); });
  // Shows the model's value from the start.
  refresh();
}

void PickerRow::refresh() {
  picker_->setCurrentId(read_());
}

CustomValueRow::CustomValueRow(const QString& name, CustomValueLook look,
                               std::function<double()> read, std::function<void(double)> write,
                               QWidget* parent)
    : QWidget(parent),
      look_(std::move(look)),
      minimumSymbol_(endSymbol(look_.minimumSymbol, name + QStringLiteral(".minimumSymbol"))),
      slider_(new QSlider(Qt::Horizontal)),
      maximumSymbol_(endSymbol(look_.maximumSymbol, name + QStringLiteral(".maximumSymbol"))),
      value_(new QLabel),
      read_(std::move(read)) {
  setObjectName(name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 0);
  row->setSpacing(12);
  row->addWidget(minimumSymbol_);
  slider_->setObjectName(name + QStringLiteral(".slider"));
  // The slider works in 1000 integer steps; a page step is a tenth of that, 100.
  slider_->setRange(0, sliderSteps);
  slider_->setSingleStep(1);
  slider_->setPageStep(sliderSteps / 10);
  guardWheel(slider_);
  row->addWidget(slider_, 1);
  row->addWidget(maximumSymbol_);
  value_->setObjectName(name + QStringLiteral(".value"));
  value_->setFont(monospacedFont(TextStyle::caption));
  makeSecondary(value_);
  value_->setFixedWidth(look_.labelWidth);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value_);

  // Positions set from the model are silent, so only the user's moves write.
  connect(slider_, &QSlider::valueChanged, this, [this, write = std::move(write)](int position) {
    // With minimum 0.5 and maximum 3, position 400 writes lerp(0.5, 3, 0.4) = 1.5.
    write(valueAt(position, look_.minimum, look_.maximum));
  });
  // The symbols are tinted before the first paint; changeEvent tints them again on later palette
  // changes.
  tintSymbols();
  refresh();
}

void CustomValueRow::tintSymbols() {
  minimumSymbol_->setColor(secondaryTextColor(palette()));
  maximumSymbol_->setColor(secondaryTextColor(palette()));
}

void CustomValueRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) tintSymbols();
}

void CustomValueRow::refresh() {
  const double value = read_();
  // The label prints the stored value as it is, even outside the slider's range.
  value_->setText(QString::asprintf(look_.format, value));
  // Blocking the slider's signals keeps this model-driven move from calling write back.
  const QSignalBlocker blocker(slider_);
  slider_->setValue(positionFor(value, look_.minimum, look_.maximum));
}

int CustomValueRow::positionFor(double value, double minimum, double maximum) {
  // A NaN value, or a range that is empty or reversed, puts the slider at 0 and avoids dividing by
  // zero.
  if (std::isnan(value) || !(maximum > minimum)) return 0;
  // Clamped before the conversion: a huge or infinite value must not reach it.
  const double fraction = (std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum);
  // For 1.5 in [0.5, 3] the fraction is 0.4, giving position 400; a value of 5 clamps to 3 and
  // gives 1000.
  return static_cast<int>(std::lround(fraction * sliderSteps));
}

double CustomValueRow::valueAt(int position, double minimum, double maximum) {
  // The inverse of positionFor: position divided by sliderSteps is the fraction between the two
  // ends.
  return std::lerp(minimum, maximum, static_cast<double>(position) / sliderSteps);
}

}  // namespace clikora::ui
