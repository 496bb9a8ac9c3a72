#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace clikora::ui {

class ContentView;

// The "Rename Mouse" sheet, 400 wide: one field with the mouse's display name.
// "Save" (or Return) stores the trimmed text under the mouse's identity and
// closes; it is disabled while the trimmed text is empty. "Cancel" (or Escape)
// closes without saving. The field takes the keyboard focus on the main queue's
// next turn after the sheet opens.
class RenameMouseSheet final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int sheetWidth = 400;

  explicit RenameMouseSheet(ContentView& root, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* nameField() const { return field_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void save();

  ContentView& root_;
  QLineEdit* field_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace clikora::ui
