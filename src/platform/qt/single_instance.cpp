#include "platform/qt/single_instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>

namespace clikora::platform {

namespace {

// The request: the line "show", one line per token the launch has, then an empty
// line. Tokens are printable ASCII without spaces, so a line splits at its space.
constexpr char kShowLine[] = "show";
constexpr char kXdgActivationKey[] = "xdg-activation-token";
constexpr char kStartupIdKey[] = "desktop-startup-id";
constexpr qsizetype kMaxRequestBytes = 2048;
constexpr int kConnectAttempts = 30;
constexpr int kConnectWaitMilliseconds = 100;
constexpr int kIdleMilliseconds = 2000;
// Connections served at once; a later one closes the oldest still waiting.
constexpr std::size_t kMaxWaitingConnections = 16;
// How long the listening pauses when descriptors run out.
constexpr std::chrono::milliseconds kAcceptBackOff{100};

enum class Parse { incomplete, complete, malformed };

QByteArray encodeRequest(const LaunchActivation& launch) {
  QByteArray request = QByteArray(kShowLine) + '\n';
  auto addToken = [&request](const char* key, const QByteArray& token) {
    if (LaunchActivation::isValidToken(token)) request += key + (' ' + token) + '\n';
  };
  addToken(kXdgActivationKey, launch.xdgActivationToken);
  addToken(kStartupIdKey, launch.startupId);
  return request + '\n';
}

// Reads a request from its start into `launch`. A line that is unknown, repeated
// or carries no valid token spoils the whole request.
Parse parseRequest(const QByteArray& buffer, LaunchActivation& launch) {
  qsizetype start = 0;
  for (bool first = true;; first = false) {
    const qsizetype end = buffer.indexOf('\n', start);
    if (end < 0) return Parse::incomplete;
    const QByteArray line = buffer.mid(start, end - start);
    start = end + 1;
    if (first) {
      if (line != kShowLine) return Parse::malformed;
      continue;
    }
    if (line.isEmpty()) return start == buffer.size() ? Parse::complete : Parse::malformed;
    const qsizetype space = line.indexOf(' ');
    const QByteArray key = line.left(space);
    const QByteArray value = line.mid(space + 1);
    QByteArray* slot = key == kXdgActivationKey ? &launch.xdgActivationToken
                       : key == kStartupIdKey   ? &launch.startupId
                                                : nullptr;
    if (space < 0 || slot == nullptr || !slot->isEmpty() || !LaunchActivation::isValidToken(value))
      return Parse::malformed;
    *slot = value;
  }
}

// A folder that only this user may enter: a directory itself (no link), owned by
// the user, with no access for the group or others. Anyone who could enter it
// could put a lock and a socket of their own there and hear the launches.
bool isPrivateFolder(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

// The user's runtime folder when it is private, else a folder of the user's own
// (mode 0700) in the temporary folder; empty when no such folder can be had safely.
QString runtimeDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime))
    return QString::fromLocal8Bit(runtime);
  const QString path = QDir::tempPath() + QStringLiteral("/clikora-%1").arg(::getuid());
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolder(native) ? path : QString();
}

bool peerIsSameUser(qintptr descriptor) {
  struct ucred credentials {};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
      0) {
    return false;
  }
  return credentials.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent),
      directory_(runtimeDirectory()),
      name_(std::move(name)),
      listener_(kAcceptBackOff) {
  listener_.setConnectionHandler([this](int descriptor) { serve(descriptor); });
}

SingleInstance::~SingleInstance() {
  listener_.close();
}

QString SingleInstance::socketPath() const {
  return directory_ + "/" + name_ + ".socket";
}
QString SingleInstance::lockPath() const {
  return directory_ + "/" + name_ + ".lock";
}

SingleInstance::Role SingleInstance::claim(const LaunchActivation& launch) {
  if (directory_.isEmpty()) {
    errorText_ = QStringLiteral("No private runtime folder is available");
    return Role::failed;
  }
  lock_ = std::make_unique<QLockFile>(lockPath());
  // A lock whose process is gone is taken over; a live one is never stolen.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    // The lock is ours: a socket file left there is a crashed instance's.
    ::unlink(QFile::encodeName(socketPath()).constData());
    if (!listener_.listen(socketPath())) {
      errorText_ =
          QStringLiteral("Cannot listen on ") + socketPath() + ": " + listener_.errorString();
      return Role::failed;
    }
    return Role::primary;
  }
  if (askRunningInstance(launch)) return Role::secondary;
  if (errorText_.isEmpty()) errorText_ = QStringLiteral("The running instance did not answer");
  return Role::failed;
}

bool SingleInstance::askRunningInstance(const LaunchActivation& launch) {
  const QByteArray request = encodeRequest(launch);
  // The running instance may still be starting: try for a few seconds.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(kConnectWaitMilliseconds)) {
      // The tokens are for our own instance only.
      if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        errorText_ = QStringLiteral("The socket ") + socketPath() +
                     QStringLiteral(" is held by another user; nothing was sent");
        return false;
      }
      socket.write(request);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
      return sent;
    }
    QThread::msleep(kConnectWaitMilliseconds);
  }
  return false;
}

void SingleInstance::serve(int descriptor) {
  if (!peerIsSameUser(descriptor)) {
    ::close(descriptor);
    return;
  }
  auto* socket = new QLocalSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete socket;
    return;
  }
  // Idle peers cannot hold more than a few descriptors: the oldest one goes.
  std::erase_if(waiting_, [](const QPointer<QLocalSocket>& waiting) {
    return waiting.isNull() || waiting->state() != QLocalSocket::ConnectedState;
  });
  if (waiting_.size() >= kMaxWaitingConnections) {
    const QPointer<QLocalSocket> oldest = waiting_.front();
    waiting_.pop_front();
    oldest->abort();
    oldest->deleteLater();
  }
  waiting_.emplace_back(socket);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // The request may arrive in pieces; it is small and bounded.
  auto buffer = std::make_shared<QByteArray>();
  auto handled = std::make_shared<bool>(false);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, handled] {
    buffer->append(socket->read(kMaxRequestBytes - buffer->size()));
    if (*handled) return;
    LaunchActivation launch;
    const Parse parse = parseRequest(*buffer, launch);
    if (parse == Parse::complete) {
      *handled = true;
      stopWaitingFor(socket);
      socket->disconnectFromServer();
      if (handler_) handler_(launch);
    } else if (parse == Parse::malformed || buffer->size() >= kMaxRequestBytes) {
      socket->abort();
    }
  });
  // A peer that connects and says nothing is dropped.
  QTimer::singleShot(kIdleMilliseconds, socket, [socket] { socket->abort(); });
}

void SingleInstance::stopWaitingFor(const QLocalSocket* socket) {
  std::erase_if(waiting_,
                [socket](const QPointer<QLocalSocket>& waiting) { return waiting == socket; });
}

}  // namespace clikora::platform
