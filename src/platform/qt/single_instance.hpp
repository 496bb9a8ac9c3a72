#pragma once

#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "platform/qt/local_socket_listener.hpp"
#include "platform/qt/window_activation.hpp"

namespace clikora::platform {

// Keeps one running instance per user session. The first instance takes a lock
// file and listens on a local socket, both in the user's runtime folder
// (`$XDG_RUNTIME_DIR` when it is a folder of the user's that no one else may
// enter, else a private folder of the user's in the temporary folder); a later
// launch finds the lock taken, asks the running instance to show itself, handing
// on the activation tokens its desktop gave it so the running window may take the
// focus, and is told to exit. Both ends make sure the other is the same user: the
// running instance hears no one else, and a launch sends nothing to a listener of
// another user. Only the one request is understood, and only a few connections
// are served at once, so idle peers cannot use up the descriptors; running out of
// descriptors pauses the listening, it never ends it.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    primary,    // this process is the running instance
    secondary,  // another instance runs and has been asked to show its window
    failed      // no instance could be reached nor become the running one
  };

  // `name` separates instances that must not meet (e.g. simulated and real runs).
  explicit SingleInstance(QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // `launch` is what this launch hands on should another instance be running.
  Role claim(const LaunchActivation& launch = LaunchActivation::fromEnvironment());
  // Called on the main thread when another launch asks this instance to show
  // itself, with the tokens that launch received.
  using ActivationHandler = std::function<void(const LaunchActivation& launch)>;
  void setActivationHandler(ActivationHandler handler) { handler_ = std::move(handler); }

  [[nodiscard]] QString socketPath() const;
  [[nodiscard]] QString lockPath() const;
  // Why claim() failed, for the console.
  [[nodiscard]] const QString& errorText() const { return errorText_; }

 private:
  void serve(int descriptor);
  void stopWaitingFor(const QLocalSocket* socket);
  bool askRunningInstance(const LaunchActivation& launch);

  QString directory_;
  QString name_;
  std::unique_ptr<QLockFile> lock_;
  LocalSocketListener listener_;
  // The connections whose request has not come yet, oldest first.
  std::deque<QPointer<QLocalSocket>> waiting_;
  ActivationHandler handler_;
  QString errorText_;
};

}  // namespace clikora::platform
