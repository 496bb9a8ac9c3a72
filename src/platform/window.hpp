#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clikora::platform {

// A width and a height in points.
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// The two standard appearances; "none" elsewhere means: follow the system.
enum class Appearance { light, dark };

// Hears what happens to a window: about to close, minimized, restored, and the
// end of a resize the user made by dragging.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  virtual void windowWillClose() = 0;
  virtual void windowDidMiniaturize() = 0;
  virtual void windowDidDeminiaturize() = 0;
  virtual void windowDidEndLiveResize() = 0;
};

// A two-column split whose first item is the sidebar.
class SplitViewController {
 public:
  virtual ~SplitViewController() = default;
  [[nodiscard]] virtual bool hasFirstItem() const = 0;
  [[nodiscard]] virtual bool isFirstItemCollapsed() const = 0;
  virtual void toggleSidebar() = 0;
};

// One node of a window's tree of view controllers.
class ViewController {
 public:
  virtual ~ViewController() = default;
  // This node as a split view, or null when it is none.
  virtual SplitViewController* asSplitViewController() = 0;
  virtual std::vector<ViewController*> childViewControllers() = 0;
};

// A top-level window of the application.
class Window {
 public:
  virtual ~Window() = default;

  // Empty when the window has none.
  [[nodiscard]] virtual std::string identifier() const = 0;
  virtual void setIdentifier(std::string identifier) = 0;
  // Held weakly.
  virtual void setDelegate(std::weak_ptr<WindowDelegate> delegate) = 0;
  // false keeps the window object alive after a close, so it can be shown again.
  virtual void setReleasedWhenClosed(bool released) = 0;

  virtual void setContentMinSize(Size size) = 0;
  virtual void setContentMaxSize(Size size) = 0;
  virtual void setContentSize(Size size) = 0;
  // The frame size of the content view; none when the window has no content view.
  [[nodiscard]] virtual std::optional<Size> contentViewSize() const = 0;
  // The content rectangle the window computes for its current frame.
  [[nodiscard]] virtual Size contentRectSize() const = 0;

  [[nodiscard]] virtual bool isVisible() const = 0;
  [[nodiscard]] virtual bool isMiniaturized() const = 0;
  virtual void deminiaturize() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  [[nodiscard]] virtual bool isPanel() const = 0;

  // The root of the window's view-controller tree; null when it has none.
  virtual ViewController* contentViewController() = 0;
  // Sends the toggle-sidebar action to the focused responder; false when none has focus.
  virtual bool sendToggleSidebarToFirstResponder() = 0;

  // The colour scheme the window's content prefers; none follows the application.
  virtual void setPreferredAppearance(std::optional<Appearance> appearance) = 0;
};

// The content of a window: told each time it is placed in a window and each time
// it comes on screen.
class RootView {
 public:
  virtual ~RootView() = default;
  virtual void viewDidMoveToWindow(const std::shared_ptr<Window>& window) = 0;
  virtual void viewDidAppear() = 0;
};

}  // namespace clikora::platform
