#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/status_item.hpp"
#include "ui/menubar/status_icon.hpp"
#include "ui/menubar/tray_host.hpp"

class QAction;

namespace clikora::ui {

// The status item on Qt: a QSystemTrayIcon with one QMenu for the item's whole
// life. Most Linux trays take the item over D-Bus (StatusNotifierItem, the menu
// exported as dbusmenu); X11 trays without it take it over XEmbed.
//
// - The menu's actions are updated in place: an entry that keeps its place and
//   kind keeps its action, so an exported menu keeps its item ids and the host
//   hears of changes through LayoutUpdated, at any time, also while it is open.
// - Hosts show no widgets inside menu items, so every entry is a plain action: a
//   switch a checkable action, a submenu's choices one exclusive group, a device
//   row an enabled action (grey disabled text is hard to read) with the mouse's
//   name, cut in its middle to a bounded width, and its whole read-outs.
//   Shortcuts only work inside the window, so the tray menu shows none.
// - The icon is outlined pixels, legible on light and dark panels, plus the
//   installed symbolic icon's name for hosts that recolour icons themselves; it is
//   drawn again whenever the palette changes.
// - A tray has no room for text beside the icon: the title goes into the tool tip.
// - Qt picks D-Bus or XEmbed when the tray icon is made, and Qt 6.4 keeps its
//   first answer about the D-Bus tray (whether the watcher says a host is
//   registered) for the life of the process. So the tray icon is made only once
//   a host runs (a panel may start after the program, as at login, and its
//   watcher always before its host): when a StatusNotifier watcher says a host
//   has registered with it or, on X11, an XEmbed tray runs. A D-Bus host that
//   appears after the item went to XEmbed gets the tray icon made again, which
//   moves it to D-Bus where Qt lets it. Off X11, Qt's fallback is X11-only code
//   that can show nothing (and warns of a missing signal), so there it is never
//   reached. The item counts as shown by a host by the same judgement.
// - A click on the icon (StatusNotifierItem's Activate, XEmbed's left click): Qt
//   reports the item as no menu-only item, so every host sends Activate. On X11
//   the menu opens at the pointer (XEmbed trays, xfce4-panel, Plasma and waybar on
//   X11); a Wayland client cannot place a menu by a tray icon, so there (sway with
//   waybar, Plasma, GNOME with the AppIndicator extension) the listener hears of
//   it and shows the window. Every host opens the menu on a right click.
// - The menu's opening and closing are the open and close notices; a hovered entry
//   or an opened submenu count as the menu being open still.
class QtStatusItem final : public QObject, public platform::StatusItem {
  Q_OBJECT

 public:
  // A device row's name is cut in its middle to keep the row within
  // `deviceRowWidth` pixels of the menu's font, to no more than `deviceNameWidth`
  // and no less than `minimumDeviceNameWidth`. The read-outs are never cut: a row
  // of long ones may be wider.
  static constexpr int deviceNameWidth = 150;
  static constexpr int minimumDeviceNameWidth = 90;
  static constexpr int deviceRowWidth = 360;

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
  [[nodiscard]] bool isShownByHost() const override;
  [[nodiscard]] bool canShowImage(const platform::StatusMenuImage& image) const override;
  void setListener(std::weak_ptr<platform::StatusItemListener> listener) override {
    listener_ = std::move(listener);
  }

  // The tray icon; none while no tray host runs.
  [[nodiscard]] QSystemTrayIcon* trayIcon() { return tray_.get(); }
  [[nodiscard]] QMenu* qmenu() { return &menu_; }
  // The icon and the tool tip as the tray icon shows them, or will once made.
  [[nodiscard]] QIcon currentIcon() const;
  [[nodiscard]] QString toolTipText() const;

  // The text of a device row: its name, then its read-outs or "Disconnected".
  [[nodiscard]] static QString deviceRowText(const platform::StatusMenuDeviceReadout& readout,
                                             const QFont& font);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeTrayIcon();
  void activated(QSystemTrayIcon::ActivationReason reason);
  void menuActivity();
  void refreshToolTip();
  void updateIn(QMenu& menu, std::vector<platform::StatusMenuEntry>& entries, std::size_t index,
                platform::StatusMenuEntry entry);
  void insertIn(QMenu& menu, std::vector<platform::StatusMenuEntry>& entries, std::size_t index,
                platform::StatusMenuEntry entry);
  void removeIn(QMenu& menu, std::vector<platform::StatusMenuEntry>& entries, std::size_t index);
  void setEntriesIn(QMenu& menu, std::vector<platform::StatusMenuEntry>& entries,
                    std::vector<platform::StatusMenuEntry> fresh);
  [[nodiscard]] QAction* makeAction(QMenu& parent, const platform::StatusMenuEntry& entry);
  void applyEntry(QMenu& parent, QAction& action, const platform::StatusMenuEntry& entry);
  void refreshImagesIn(QMenu& menu, const std::vector<platform::StatusMenuEntry>& entries);
  [[nodiscard]] QIcon imageIcon(const platform::StatusMenuImage& image) const;

  QMenu menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  TrayHost host_;
  platform::StatusMenu model_;
  bool active_ = false;
  QString title_;
  QString toolTip_;
  std::weak_ptr<platform::StatusItemListener> listener_;
};

}  // namespace clikora::ui
