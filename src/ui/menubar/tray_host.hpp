#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

class QDBusPendingCallWatcher;
struct xcb_connection_t;

namespace clikora::ui {

// Whether a tray host runs that can show the status item, and news of one
// appearing. Two kinds:
// - a StatusNotifier host: a watcher on the session bus that says a host has
//   registered with it (a watcher alone shows nothing, and it always starts
//   before its host). The answer is asked asynchronously, again whenever the
//   watcher's name changes owner or the watcher announces a host coming or going.
// - on X11, an XEmbed tray: the owner of the "_NET_SYSTEM_TRAY_S<screen>"
//   selection, which announces itself with a MANAGER message on the root window
//   and is followed until its window goes.
// Both are heard of as events; nothing here polls or waits on the bus or the X
// server while the program idles. Asking this never asks Qt, whose answer about
// the D-Bus tray is fixed by its first question for the life of the process.
class TrayHost final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // The name and object of a StatusNotifier watcher on the session bus.
  static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
  static constexpr const char* watcherPath = "/StatusNotifierWatcher";

  TrayHost();
  ~TrayHost() override;
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  [[nodiscard]] bool hasStatusNotifierHost() const { return statusNotifierHost_; }
  [[nodiscard]] bool hasXEmbedTray() const { return xembedTray_ != 0; }
  [[nodiscard]] bool exists() const { return hasStatusNotifierHost() || hasXEmbedTray(); }

  // The screen an X display name such as ":0.1" or "host:10" points at.
  [[nodiscard]] static std::optional<int> screenOfDisplay(std::string_view display);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void statusNotifierHostAppeared();
  void xembedTrayAppeared();

 private Q_SLOTS:
  // The watcher says a host registered or went: ask again.
  void watcherHostsChanged();

 private:
  void askWatcher();
  void watcherAnswered(QDBusPendingCallWatcher& call, std::uint64_t question);
  void setStatusNotifierHost(bool runs);
  void watchXEmbedTray();
  void followSelectionOwner();

  QDBusServiceWatcher watcher_;
  bool statusNotifierHost_ = false;
  // The newest question put to the watcher; older answers are stale.
  std::uint64_t question_ = 0;

  // X11 only: Qt's connection, the atoms, the root window and the tray's window.
  xcb_connection_t* x11_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t managerAtom_ = 0;
  std::uint32_t selectionAtom_ = 0;
  std::uint32_t xembedTray_ = 0;
};

}  // namespace clikora::ui
