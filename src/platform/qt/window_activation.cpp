#include "platform/qt/window_activation.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace clikora::platform {

namespace {

constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr char kStartupIdVariable[] = "DESKTOP_STARTUP_ID";

QByteArray validTokenFromEnvironment(const char* name) {
  QByteArray value = qgetenv(name);
  return LaunchActivation::isValidToken(value) ? value : QByteArray();
}

// The activation requests made of one window within one turn of the event loop
// (bringing a window forward asks more than once); whether any of them handed the
// compositor a token is judged once the turn is over.
class ActivationTurn final : public QObject {
  Q_OBJECT

 public:
  explicit ActivationTurn(QWidget& window) : QObject(&window) {
    QPointer<QWidget> target = &window;
    QTimer::singleShot(0, this, [this, target] {
      // Without a token the compositor took (none was given, or it speaks no
      // xdg-activation, as Debian's weston), a Wayland client cannot raise a window
      // it has on screen; compositors do focus a window newly mapped, so it is
      // mapped anew.
      if (target && !tokenTaken && target->isVisible() && !target->isActiveWindow()) {
        target->hide();
        target->show();
      }
      deleteLater();
    });
  }
  bool tokenTaken = false;
};

// `mapped`: the window was on screen before it was asked forward.
void activateNow(QWidget& window, bool mapped) {
  const bool hadToken = qEnvironmentVariableIsSet(kTokenVariable);
  window.raise();
  window.activateWindow();
  // The platform takes the token when it can use it (Wayland with xdg-activation);
  // one it could not use would be stale by the next activation.
  const bool tokenTaken = hadToken && !qEnvironmentVariableIsSet(kTokenVariable);
  qunsetenv(kTokenVariable);
  if (!mapped || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  auto* turn = window.findChild<ActivationTurn*>(QString(), Qt::FindDirectChildrenOnly);
  if (turn == nullptr) turn = new ActivationTurn(window);
  turn->tokenTaken = turn->tokenTaken || tokenTaken;
}

// Waits on a window handle for its first expose, then activates the widget once
// its first frame is out (the next turn of the event loop).
class ActivationOnExpose final : public QObject {
  Q_OBJECT

 public:
  ActivationOnExpose(QWindow& handle, QWidget& window) : QObject(&handle), window_(&window) {
    handle.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* handle = qobject_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && handle != nullptr && handle->isExposed()) {
      handle->removeEventFilter(this);
      QPointer<QWidget> window = window_;
      QTimer::singleShot(0, window.data(), [window] {
        if (window && window->isVisible()) activateNow(*window, false);
      });
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

LaunchActivation LaunchActivation::fromEnvironment() {
  return {validTokenFromEnvironment(kTokenVariable), validTokenFromEnvironment(kStartupIdVariable)};
}

bool LaunchActivation::isValidToken(const QByteArray& token) {
  if (token.isEmpty() || token.size() > maximumTokenBytes) return false;
  return std::all_of(token.begin(), token.end(),
                     [](char byte) { return byte > ' ' && byte < 127; });
}

void adoptLaunchActivation(const LaunchActivation& activation) {
  if (LaunchActivation::isValidToken(activation.xdgActivationToken))
    qputenv(kTokenVariable, activation.xdgActivationToken);
}

void requestWindowActivation(QWidget& window) {
  QWindow* handle = window.windowHandle();
  if (handle == nullptr) return;
  if (handle->isExposed()) {
    activateNow(window, true);
    return;
  }
  // A window just shown is not mapped yet: a compositor ignores activating it.
  if (handle->findChild<ActivationOnExpose*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
    new ActivationOnExpose(*handle, window);
}

}  // namespace clikora::platform

#include "window_activation.moc"
