#include "ui/devices/integer_picker.hpp"

#include <QSignalBlocker>
#include <QVariant>

#include "ui/widgets/wheel_guard.hpp"

namespace clikora::ui {

IntegerPicker::IntegerPicker(QWidget* parent) : QComboBox(parent) {
  // Its choices are written to the mouse: a wheel notch must never make one.
  guardWheel(this, WheelUse::never);
  // The model's changes are made under a signal blocker, so only the user's reach here.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    const QVariant tag = itemData(index);
    if (tag.isValid()) Q_EMIT tagChosen(tag.value<qint64>());
  });
}

void IntegerPicker::setEntries(const std::vector<PickerEntry>& entries) {
  if (entries == entries_ && count() == static_cast<int>(entries.size())) return;
  const QSignalBlocker blocker(this);
  const auto shown = shownTag();
  clear();
  for (const PickerEntry& entry : entries) {
    if (entry.divider) {
      insertSeparator(count());
    } else {
      addItem(entry.text, QVariant::fromValue<qint64>(entry.tag));
    }
  }
  entries_ = entries;
  showTag(shown);
}

int IntegerPicker::indexOfTag(std::int64_t tag) const {
  for (int index = 0; index < count(); ++index) {
    const QVariant tagData = itemData(index);
    if (tagData.isValid() && tagData.value<qint64>() == tag) return index;
  }
  return -1;
}

void IntegerPicker::showTag(std::optional<std::int64_t> tag) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(tag ? indexOfTag(*tag) : -1);
}

std::optional<std::int64_t> IntegerPicker::shownTag() const {
  const QVariant tagData = currentData();
  if (!tagData.isValid()) return std::nullopt;
  return tagData.value<qint64>();
}

}  // namespace clikora::ui
