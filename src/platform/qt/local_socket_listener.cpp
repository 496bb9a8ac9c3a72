#include "platform/qt/local_socket_listener.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace clikora::platform {

namespace {

QString systemError(const char* what, int error) {
  return QString::fromLatin1(what) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

LocalSocketListener::LocalSocketListener(std::chrono::milliseconds backOff, QObject* parent)
    : QObject(parent), backOff_(backOff) {
  connect(&notifier_, &QSocketNotifier::activated, this, &LocalSocketListener::acceptPending);
  resume_.setSingleShot(true);
  connect(&resume_, &QTimer::timeout, this, [this] { notifier_.setEnabled(descriptor_ >= 0); });
}

LocalSocketListener::~LocalSocketListener() {
  close();
}

bool LocalSocketListener::listen(const QString& path) {
  close();
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (native.isEmpty() || static_cast<std::size_t>(native.size()) >= sizeof(address.sun_path)) {
    errorString_ = QStringLiteral("The socket path is too long");
    return false;
  }
  std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    errorString_ = systemError("socket", errno);
    return false;
  }
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    errorString_ = systemError("bind", errno);
    ::close(descriptor);
    return false;
  }
  // The socket is the user's alone, whoever may enter its folder.
  if (::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
    errorString_ = systemError("listen", errno);
    ::close(descriptor);
    ::unlink(native.constData());
    return false;
  }
  descriptor_ = descriptor;
  path_ = path;
  notifier_.setSocket(descriptor_);
  notifier_.setEnabled(true);
  return true;
}

void LocalSocketListener::close() {
  resume_.stop();
  notifier_.setEnabled(false);
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  descriptor_ = -1;
  ::unlink(QFile::encodeName(path_).constData());
  path_.clear();
}

void LocalSocketListener::acceptPending() {
  while (descriptor_ >= 0) {
    const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection >= 0) {
      if (handler_) {
        handler_(connection);
      } else {
        ::close(connection);
      }
      continue;
    }
    switch (errno) {
      case EAGAIN:
#if EAGAIN != EWOULDBLOCK
      case EWOULDBLOCK:
#endif
        return;
      case EINTR:
      case ECONNABORTED:
        continue;
      default:
        // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM), or
        // anything else: the peer stays queued and is taken once the pause is over.
        pause();
        return;
    }
  }
}

void LocalSocketListener::pause() {
  // The socket stays readable while a peer waits: without the pause the
  // notifier would fire again at once, and the failed accept would spin.
  notifier_.setEnabled(false);
  resume_.start(backOff_);
}

}  // namespace clikora::platform
