#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/status_item.hpp"

class QAction;

namespace clikora::ui {

// The status item on Qt: a QSystemTrayIcon with a QMenu built from the menu model.
// Tray hosts that export the menu over D-Bus show no widgets inside menu items, so
// every entry is a plain action: a switch is a checkable action, a device row a
// disabled action reading the mouse's name and its read-outs. A tray has no room
// for text beside the icon, so the title goes into the tool tip under the tool
// tip's own text. The icon is drawn in the palette's text colour. The icon is
// shown at once; when no tray host runs yet, Qt adds it once one appears. The
// menu's aboutToShow and aboutToHide are the open and close notices.
class QtStatusItem final : public QObject, public platform::StatusItem {
  Q_OBJECT

 public:
  QtStatusItem();
  ~QtStatusItem() override;

  // platform::StatusItem
  void setIcon(platform::StatusIcon icon) override;
  void setTitle(std::string title) override;
  void setToolTip(std::string toolTip) override;
  void setMenu(platform::StatusMenu menu) override;
  [[nodiscard]] const platform::StatusMenu& menu() const override { return model_; }
  void updateEntry(std::size_t index, platform::StatusMenuEntry entry) override;
  void insertEntry(std::size_t index, platform::StatusMenuEntry entry) override;
  void removeEntry(std::size_t index) override;
  [[nodiscard]] bool canShowImage(const platform::StatusMenuImage& image) const override;
  void setListener(std::weak_ptr<platform::StatusItemListener> listener) override {
    listener_ = std::move(listener);
  }

  [[nodiscard]] QSystemTrayIcon& trayIcon() { return tray_; }
  [[nodiscard]] QMenu* qmenu() const { return menu_; }

  // The text of a device row: its name, then its read-outs or "Disconnected".
  [[nodiscard]] static QString deviceRowText(const platform::StatusMenuDeviceReadout& readout);

 private:
  void refreshToolTip();
  [[nodiscard]] QAction* makeAction(QMenu& parent, const platform::StatusMenuEntry& entry);
  void applyEntry(QAction& action, const platform::StatusMenuEntry& entry);
  void fillMenu(QMenu& menu, const std::vector<platform::StatusMenuEntry>& entries);
  [[nodiscard]] QIcon imageIcon(const platform::StatusMenuImage& image) const;

  QSystemTrayIcon tray_;
  QPointer<QMenu> menu_;
  platform::StatusMenu model_;
  // The top-level actions, one per model entry.
  std::vector<QAction*> actions_;
  bool active_ = false;
  QString title_;
  QString toolTip_;
  std::weak_ptr<platform::StatusItemListener> listener_;
};

}  // namespace clikora::ui
