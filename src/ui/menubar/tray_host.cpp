/*
 * Keeps two flags current from events alone: a StatusNotifier answer fetched asynchronously over
 * the session bus, and, on X11, the window owning the tray selection. The constructor wires owner
 * changes of the watcher's name and its host signals to askWatcher, whose answers carry a question
 * number so only the newest sets the flag. On xcb it interns the selection and MANAGER atoms,
 * installs itself as a native event filter and reads the current owner. Later MANAGER messages
 * re-read the owner, and destroy notifications clear it. Each signal fires only on a change from
 * absent to present.
 */
#include "ui/menubar/tray_host.hpp"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace clikora::ui {
namespace {

// The interface shares its name with the watcher's bus service; it names both the property read
// and the two signals listened for.
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer by then is taken as no host.
constexpr int kWatcherAnswerLimitMs = 5000;

// xcb replies and errors are malloc'd.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

}  // namespace

TrayHost::TrayHost()
    : watcher_(QString::fromLatin1(watcherService), QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForOwnerChange) {
  connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString& /*service*/, const QString& /*oldOwner*/, const QString& newOwner) {
            // An answer still on its way came from the watcher before; a new one
            // starts without a host until it says otherwise.
            ++question_;
            setStatusNotifierHost(false);
            // An empty new owner means the name has no owner, so there is no watcher to ask.
            if (!newOwner.isEmpty()) askWatcher();
          });
  // Any sender: the signal only prompts a question to the watcher's own name.
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (const char* name : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
    // QDBusConnection::connect binds the slot by name, so watcherHostsChanged must stay declared
    // under private Q_SLOTS.
    bus.connect(QString(), QString::fromLatin1(watcherPath), QString::fromLatin1(kWatcherInterface),
                QString::fromLatin1(name), this, SLOT(watcherHostsChanged()));
  }
  // Asks once at start for a watcher already running, which sends no owner change.
  askWatcher();
  // Only under Qt's xcb platform; elsewhere the X fields stay zero and hasXEmbedTray is false.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) watchXEmbedTray();
}

TrayHost::~TrayHost() {
  // The filter is installed only after x11_ is set, and the application may already be gone at
  // destruction.
  if (x11_ != nullptr && QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayHost::watcherHostsChanged() {
  askWatcher();
}

void TrayHost::askWatcher() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // With no session bus the flag stays as it is.
  if (!bus.isConnected()) return;
  // Two changes in quick succession make, say, questions 4 and 5; the answer to 4 then fails the
  // check in watcherAnswered.
  const std::uint64_t question = ++question_;
  QDBusMessage get = QDBusMessage::createMethodCall(
      QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(kWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
  // Parented to this, so it is freed with TrayHost; the bus call itself ends after
  // kWatcherAnswerLimitMs.
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(get, kWatcherAnswerLimitMs), this);
  connect(call, &QDBusPendingCallWatcher::finished, this,
          [this, question](QDBusPendingCallWatcher* answered) {
            watcherAnswered(*answered, question);
          });
}

void TrayHost::watcherAnswered(QDBusPendingCallWatcher& call, std::uint64_t question) {
  // Deleted later because this runs inside the watcher's own finished signal.
  call.deleteLater();
  if (question != question_) return;
  const QDBusPendingReply<QDBusVariant> reply = call;
  const QVariant value = reply.isValid() ? reply.value().variant() : QVariant();
  // An error, a timeout or a value that is not a boolean all count as no host.
  setStatusNotifierHost(value.typeId() == QMetaType::Bool && value.toBool());
}

void TrayHost::setStatusNotifierHost(bool runs) {
  // Only a change is acted on; dropping to false emits nothing but lets a later true emit again.
  if (runs == statusNotifierHost_) return;
  statusNotifierHost_ = runs;
  if (runs) Q_EMIT statusNotifierHostAppeared();
}

void TrayHost::watchXEmbedTray() {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // An unparsable DISPLAY falls back to screen 0; ":0.1" picks the second root.
  const int screen = screenOfDisplay(qgetenv("DISPLAY").toStdString()).value_or(0);
  xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // A screen number past the last root leaves rem at zero, and the search gives up.
  for (int index = 0; index < screen && roots.rem > 0; ++index) xcb_screen_next(&roots);
  if (roots.rem <= 0) return;

  // Made if new: a tray that comes later names it in its announcement.
  const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
  const QByteArray manager = "MANAGER";
  // Both interns are sent before either reply is awaited, so the two round trips overlap.
  const xcb_intern_atom_cookie_t selectionCookie = xcb_intern_atom(
      connection, 0, static_cast<std::uint16_t>(selection.size()), selection.constData());
  const xcb_intern_atom_cookie_t managerCookie = xcb_intern_atom(
      connection, 0, static_cast<std::uint16_t>(manager.size()), manager.constData());
  const ReplyPtr<xcb_intern_atom_reply_t> selectionAtom(
      xcb_intern_atom_reply(connection, selectionCookie, nullptr));
  const ReplyPtr<xcb_intern_atom_reply_t> managerAtom(
      xcb_intern_atom_reply(connection, managerCookie, nullptr));
  if (!selectionAtom || !managerAtom) return;

  // Set before the filter is installed and before followSelectionOwner, both of which read them.
  x11_ = connection;
  root_ = roots.data->root;
  selectionAtom_ = selectionAtom->atom;
  managerAtom_ = managerAtom->atom;
  // Qt selects structure events on the root window for this very announcement.
  QCoreApplication::instance()->installNativeEventFilter(this);
  // Picks up a tray that started before this program.
  followSelectionOwner();
}

void TrayHost::followSelectionOwner() {
  // Cleared first, so any failure below leaves no tray.
  xembedTray_ = XCB_WINDOW_NONE;
  const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(x11_, xcb_get_selection_owner(x11_, selectionAtom_), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return;
  // Told when the tray's window goes; a window gone already is no tray.
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  const ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
      x11_, xcb_change_window_attributes_checked(x11_, owner->owner, XCB_CW_EVENT_MASK, &events)));
  // The tray counts only if selecting its structure events worked, so its destruction will reach
  // nativeEventFilter.
  if (!error) xembedTray_ = owner->owner;
}

bool TrayHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
  // Returns false on every path: events are watched, never consumed.
  if (x11_ == nullptr || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, as MANAGER messages are, so it is masked off.
  switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
      const auto* announcement = static_cast<const xcb_client_message_event_t*>(message);
      // In a MANAGER message the second 32-bit field holds the selection atom; other selections
      // and formats are ignored.
      if (announcement->window != root_ || announcement->type != managerAtom_ ||
          announcement->format != 32 || announcement->data.data32[1] != selectionAtom_)
        break;
      // The owner is asked, not taken from the message.
      const bool had = hasXEmbedTray();
      followSelectionOwner();
      // A replacement announced while one tray is still followed is taken quietly.
      if (!had && hasXEmbedTray()) Q_EMIT xembedTrayAppeared();
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      // Only the followed window clears the tray, and no signal reports it.
      if (xembedTray_ != XCB_WINDOW_NONE && destroyed->window == xembedTray_)
        xembedTray_ = XCB_WINDOW_NONE;
      break;
    }
    default:
      break;
  }
  return false;
}

std::optional<int> TrayHost::screenOfDisplay(std::string_view display) {
  // The last colon is used, so a host part may itself hold colons.
  const auto colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto dot = display.find('.', colon);
  // ":0" and "host:10" have no screen part and name screen 0.
  if (dot == std::string_view::npos) return 0;
  int screen = 0;
  const char* end = display.data() + display.size();
  const auto [stop, error] = std::from_chars(display.data() + dot + 1, end, screen);
  // ":0.1.2" stops at the second dot and ":0." parses nothing; both give no screen, as do a
  // negative or overflowing number.
  if (error != std::errc() || stop != end || screen < 0) return std::nullopt;
  return screen;
}

}  // namespace clikora::ui
