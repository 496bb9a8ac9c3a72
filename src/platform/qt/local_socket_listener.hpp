#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace clikora::platform {

// Listens on a Unix stream socket at a path, readable and writable by the user
// only, and hands each accepted connection on as a descriptor. A failed accept
// never ends the listening (QLocalServer closes itself, and removes its socket
// file, when accept fails): when the process or the system runs out of
// descriptors the listener pauses for `backOff`, the waiting peers stay queued,
// and it accepts again.
class LocalSocketListener final : public QObject {
  Q_OBJECT

 public:
  // Takes an accepted descriptor, which it must close.
  using ConnectionHandler = std::function<void(int descriptor)>;

  explicit LocalSocketListener(std::chrono::milliseconds backOff, QObject* parent = nullptr);
  ~LocalSocketListener() override;
  LocalSocketListener(const LocalSocketListener&) = delete;
  LocalSocketListener& operator=(const LocalSocketListener&) = delete;

  void setConnectionHandler(ConnectionHandler handler) { handler_ = std::move(handler); }
  // Binds to `path`, which must not exist, and listens. False, with the reason in
  // errorString(), when that cannot be done.
  bool listen(const QString& path);
  // Stops listening and removes the socket file.
  void close();
  [[nodiscard]] bool isListening() const { return descriptor_ >= 0; }
  [[nodiscard]] const QString& errorString() const { return errorString_; }

 private:
  void acceptPending();
  void pause();

  std::chrono::milliseconds backOff_;
  int descriptor_ = -1;
  QString path_;
  QSocketNotifier notifier_{QSocketNotifier::Read};
  QTimer resume_;
  ConnectionHandler handler_;
  QString errorString_;
};

}  // namespace clikora::platform
