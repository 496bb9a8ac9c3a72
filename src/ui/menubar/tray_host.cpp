#include "ui/menubar/tray_host.hpp"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace clikora::ui {
namespace {

constexpr int kXEmbedPollMilliseconds = 2000;

// xcb replies are malloc'd.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

}  // namespace

TrayHost::TrayHost()
    : watcher_(QString::fromLatin1(watcherService), QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForRegistration) {
  connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::watcherAppeared);
  xembedPoll_.setInterval(kXEmbedPollMilliseconds);
  connect(&xembedPoll_, &QTimer::timeout, this, [this] {
    if (!hasXEmbedTray()) return;
    xembedPoll_.stop();
    Q_EMIT xembedTrayAppeared();
  });
}

bool TrayHost::hasStatusNotifierWatcher() const {
  const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus != nullptr && bus->isServiceRegistered(QString::fromLatin1(watcherService));
}

bool TrayHost::hasXEmbedTray() const {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  const int screen = screenOfDisplay(qgetenv("DISPLAY").toStdString()).value_or(0);
  const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
  // Only an existing atom: no tray has ever been here if nobody made it.
  const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(selection.size()),
                      selection.constData()),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

void TrayHost::watchForXEmbedTray(bool on) {
  if (on && QGuiApplication::platformName() == QLatin1String("xcb")) {
    xembedPoll_.start();
  } else {
    xembedPoll_.stop();
  }
}

std::optional<int> TrayHost::screenOfDisplay(std::string_view display) {
  const auto colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto dot = display.find('.', colon);
  if (dot == std::string_view::npos) return 0;
  int screen = 0;
  const char* end = display.data() + display.size();
  const auto [stop, error] = std::from_chars(display.data() + dot + 1, end, screen);
  if (error != std::errc() || stop != end || screen < 0) return std::nullopt;
  return screen;
}

}  // namespace clikora::ui
