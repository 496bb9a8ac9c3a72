#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace clikora::ui {

class ContentView;

// The "Rename Mouse" sheet, 400 wide: one field with the mouse's display name.
// "Save" (or Return) stores the text as a name (control characters and line
// breaks folded into spaces, trimmed, capped in length) under the mouse's
// identity and closes; it is disabled while that name would be empty, so text of
// only spaces or control characters is refused. "Cancel" (or Escape)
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
  // The draft as it would be stored; empty when it holds no name.
  [[nodiscard]] std::string storedName() const;
  void save();

  ContentView& root_;
  QLineEdit* field_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace clikora::ui
