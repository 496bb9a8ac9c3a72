#pragma once

#include <QPushButton>
#include <string>
#include <tuple>
#include <vector>

class QMenu;

namespace clikora::ui {

class ContentView;

// The header's chooser between the managed mice: a 170-wide button with the
// shown mouse's name that opens a menu of every managed mouse, the shown one
// checked. Choosing one makes it the selected mouse.
class DeviceChooser final : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int fixedWidth = 170;

  explicit DeviceChooser(ContentView& root, QWidget* parent = nullptr);

  // Rebuilds the menu and the label from the managed mice.
  void refresh();

  [[nodiscard]] QMenu* chooserMenu() const { return menu_; }
  [[nodiscard]] const QString& shownName() const { return name_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ContentView& root_;
  QMenu* menu_;
  QString name_;
  // What the menu shows (identity, name, checked), so that it is rebuilt only
  // when that changes and never under the user's pointer for nothing.
  std::vector<std::tuple<std::string, QString, bool>> items_;
};

}  // namespace clikora::ui
