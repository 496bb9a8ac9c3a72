#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string_view>

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class ContentView;
class ModelRefresh;

// How a row of the Add Mouse list reads at its trailing edge, and whether it can
// be chosen: only a mouse that is neither added nor known to be away can.
struct AddMouseRowStatus {
  QString text;
  std::string_view symbol;
  bool choosable = false;
  bool operator==(const AddMouseRowStatus&) const = default;
};
[[nodiscard]] AddMouseRowStatus addMouseRowStatus(const MouseDevice& device, bool isAdded);

// The "Add Mouse" sheet, 540 by 420: every mouse the device manager sees, listed
// under the name the system reports, the ones that can be added choosable; the
// choice is the window's pendingDeviceID. "Add" adds the chosen mouse, shows it
// on the page and closes; "Refresh" rescans. The list follows hot-plugging
// without touching the choice.
class AddMouseSheet final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int sheetWidth = 540;
  static constexpr int sheetHeight = 420;

  explicit AddMouseSheet(ContentView& root, QWidget* parent = nullptr);
  ~AddMouseSheet() override;

  [[nodiscard]] QListWidget* list() const { return list_; }
  [[nodiscard]] QPushButton* addButton() const { return add_; }
  [[nodiscard]] QPushButton* refreshButton() const { return refreshButton_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

 private:
  void rescan();
  void refresh();
  // Draws each row as selected or not.
  void showSelection();
  void addChosen();
  [[nodiscard]] bool canAdd() const;

  ContentView& root_;
  QStackedWidget* body_;
  QListWidget* list_;
  QPushButton* refreshButton_;
  QPushButton* cancel_;
  QPushButton* add_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
