#pragma once

#include <QByteArray>

class QWidget;

namespace clikora::platform {

// What a launch of the program receives from the desktop that started it so that
// the window it shows may take the focus: Wayland's xdg-activation token
// (`XDG_ACTIVATION_TOKEN`) and X11's startup notification id
// (`DESKTOP_STARTUP_ID`). A compositor raises and focuses a window only for a
// token it handed out, so a later launch passes its own on to the running
// instance. Either may be empty.
struct LaunchActivation {
  QByteArray xdgActivationToken;
  QByteArray startupId;

  // The largest token either kind is taken at.
  static constexpr qsizetype maximumTokenBytes = 512;

  // Both from this process's environment, each only when it is a usable token.
  static LaunchActivation fromEnvironment();
  // A token is printable ASCII without spaces, 1 to `maximumTokenBytes` long.
  static bool isValidToken(const QByteArray& token);

  [[nodiscard]] bool isEmpty() const { return xdgActivationToken.isEmpty() && startupId.isEmpty(); }
  bool operator==(const LaunchActivation&) const = default;
};

// Makes `activation` the token the next window activation presents to the
// desktop. On Wayland the platform plugin hands the compositor the token it finds
// in `XDG_ACTIVATION_TOKEN` when a window asks to be activated. The X11 startup id
// is not applied: Qt's X11 platform takes one only from its own environment at
// start-up, or through its private native interface.
void adoptLaunchActivation(const LaunchActivation& activation);

// Asks the desktop to give `window` (a top-level widget) the focus. A Wayland
// compositor only activates a surface it has mapped, so a window that is not on
// screen yet asks once it has been exposed and drawn; the token adopted for it is
// spent either way, so a later activation does not present a stale one. A Wayland
// window on screen that no token could bring forward is mapped anew, which
// compositors focus.
void requestWindowActivation(QWidget& window);

}  // namespace clikora::platform
