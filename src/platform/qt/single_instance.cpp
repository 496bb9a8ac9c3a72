#include "platform/qt/single_instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdlib>

namespace clikora::platform {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr qsizetype kMaxRequestBytes = 64;
constexpr int kConnectAttempts = 30;
constexpr int kConnectWaitMilliseconds = 100;

// The user's runtime folder, or a folder of the user's own (mode 0700) in the
// temporary folder; empty when no such folder can be had safely.
QString runtimeDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return QString::fromLocal8Bit(runtime);
  const QString path = QDir::tempPath() + QStringLiteral("/clikora-%1").arg(::getuid());
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
    return {};
  }
  return path;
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
    : QObject(parent), directory_(runtimeDirectory()), name_(std::move(name)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
  server_.close();
}

QString SingleInstance::socketPath() const {
  return directory_ + "/" + name_ + ".socket";
}
QString SingleInstance::lockPath() const {
  return directory_ + "/" + name_ + ".lock";
}

SingleInstance::Role SingleInstance::claim() {
  if (directory_.isEmpty()) {
    errorText_ = QStringLiteral("No private runtime folder is available");
    return Role::failed;
  }
  lock_ = std::make_unique<QLockFile>(lockPath());
  // A lock whose process is gone is taken over; a live one is never stolen.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    QLocalServer::removeServer(socketPath());
    if (!server_.listen(socketPath())) {
      errorText_ =
          QStringLiteral("Cannot listen on ") + socketPath() + ": " + server_.errorString();
      return Role::failed;
    }
    return Role::primary;
  }
  if (askRunningInstance()) return Role::secondary;
  if (errorText_.isEmpty()) errorText_ = QStringLiteral("The running instance did not answer");
  return Role::failed;
}

bool SingleInstance::askRunningInstance() {
  // The running instance may still be starting: try for a few seconds.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(kConnectWaitMilliseconds)) {
      socket.write(kShowRequest);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
      return sent;
    }
    QThread::msleep(kConnectWaitMilliseconds);
  }
  return false;
}

void SingleInstance::acceptConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    // The request may arrive in pieces; it is small and bounded.
    auto buffer = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, handled] {
      buffer->append(socket->read(kMaxRequestBytes - buffer->size()));
      if (*handled) return;
      if (*buffer == kShowRequest) {
        *handled = true;
        socket->disconnectFromServer();
        if (handler_) handler_();
      } else if (!QByteArray(kShowRequest).startsWith(*buffer)) {
        socket->abort();
      }
    });
    // A peer that connects and says nothing is dropped.
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
  }
}

}  // namespace clikora::platform
