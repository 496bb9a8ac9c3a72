#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>
#include <optional>
#include <string_view>

namespace clikora::ui {

// Whether a tray host runs that can show the status item, and news of one
// appearing: a StatusNotifier watcher on the session bus on every platform, and
// on X11 also an XEmbed tray (the owner of the "_NET_SYSTEM_TRAY_S<screen>"
// selection). Asking this never asks Qt, whose answer about the D-Bus tray is
// fixed by its first question for the life of the process.
class TrayHost final : public QObject {
  Q_OBJECT

 public:
  // The name a StatusNotifier host registers on the session bus.
  static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

  TrayHost();

  [[nodiscard]] bool hasStatusNotifierWatcher() const;
  [[nodiscard]] bool hasXEmbedTray() const;
  [[nodiscard]] bool exists() const { return hasStatusNotifierWatcher() || hasXEmbedTray(); }

  // Looks for an XEmbed tray every few seconds while on; X11 has no cheaper
  // notice of one appearing that Qt hands on.
  void watchForXEmbedTray(bool on);

  // The screen an X display name such as ":0.1" or "host:10" points at.
  [[nodiscard]] static std::optional<int> screenOfDisplay(std::string_view display);

 Q_SIGNALS:
  void watcherAppeared();
  void xembedTrayAppeared();

 private:
  QDBusServiceWatcher watcher_;
  QTimer xembedPoll_;
};

}  // namespace clikora::ui
