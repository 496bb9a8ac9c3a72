#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.hpp"

namespace clikora::platform {

// How the application presents itself: a regular application (with its window
// and a place in the task switcher) or an accessory that lives in the status area only.
enum class ActivationPolicy { regular, accessory, prohibited };

// Hears the application's life: launch finished, opened again, hidden and shown,
// about to end. All calls come on the main thread.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() = 0;
  // The user opened the running application again; returns whether it handled that.
  virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
  virtual void applicationDidHide() = 0;
  virtual void applicationDidUnhide() = 0;
  virtual void applicationWillTerminate() = 0;
};

// Where a menu command goes: after the application's information group, or
// after the sidebar commands of the view menu.
enum class MenuPlacement { afterApplicationInfo, afterSidebar };

// A key with the platform's command modifier (Control on Linux).
struct KeyboardShortcut {
  char key = 0;
  bool operator==(const KeyboardShortcut&) const = default;
};

// One entry of the application's menus.
struct MenuCommand {
  MenuPlacement placement = MenuPlacement::afterApplicationInfo;
  std::string title;
  std::optional<KeyboardShortcut> shortcut;
  std::function<void()> action;
};

// The one window group of the application: its root view and window style.
struct WindowScene {
  std::shared_ptr<RootView> rootView;
  bool hiddenTitleBar = false;
};

// The running application: its presentation, activation, appearance, windows
// and menus. Used on the main thread only.
class Application {
 public:
  virtual ~Application() = default;

  // Held weakly.
  virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;

  [[nodiscard]] virtual ActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // Brings the application forward; with `ignoringOtherApps` even when another
  // application is active.
  virtual void activate(bool ignoringOtherApps) = 0;
  [[nodiscard]] virtual bool isHidden() const = 0;

  // The application-wide appearance; none follows the system.
  virtual void setAppearance(std::optional<Appearance> appearance) = 0;

  // The application's windows, front to back.
  [[nodiscard]] virtual std::vector<std::shared_ptr<Window>> windows() const = 0;

  virtual void setMenuCommands(std::vector<MenuCommand> commands) = 0;
  // Makes the scene's window, places its root view in it and shows it.
  virtual void openWindowScene(WindowScene scene) = 0;

  // Ends the application once the current event has been handled; the delegate
  // hears applicationWillTerminate() first.
  virtual void terminate() = 0;

  // Tells the user something without waiting for an answer.
  virtual void showNotice(const std::string& title, const std::string& text) = 0;
};

}  // namespace clikora::platform
