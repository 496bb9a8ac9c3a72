#pragma once

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace clikora::ui {

// One entry of an IntegerPicker: a text with its tag, or a divider.
struct PickerEntry {
  QString text;
  std::int64_t tag = 0;
  bool divider = false;

  static PickerEntry item(QString text, std::int64_t tag) { return {std::move(text), tag, false}; }
  static PickerEntry separator() { return {{}, 0, true}; }
  bool operator==(const PickerEntry&) const = default;
};

// A pop-up picker over 64-bit tags whose entries and selection are set from a
// model without signals; only the user's choice of another item is announced,
// by tagChosen. It shows no choice when the shown tag is not among its items.
class IntegerPicker final : public QComboBox {
  Q_OBJECT

 public:
  explicit IntegerPicker(QWidget* parent = nullptr);

  // Replaces the entries when they differ from the current ones, keeping the
  // selected tag.
  void setEntries(const std::vector<PickerEntry>& entries);
  [[nodiscard]] const std::vector<PickerEntry>& entries() const { return entries_; }
  // Selects the item with the tag, or nothing.
  void showTag(std::optional<std::int64_t> tag);
  // The tag of the selected item; none when nothing is selected.
  [[nodiscard]] std::optional<std::int64_t> shownTag() const;
  // The index of the item with the tag, -1 when there is none.
  [[nodiscard]] int indexOfTag(std::int64_t tag) const;

 Q_SIGNALS:
  void tagChosen(qint64 tag);

 private:
  std::vector<PickerEntry> entries_;
};

}  // namespace clikora::ui
