#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/task_queue.hpp"
#include "platform/application.hpp"
#include "platform/user_defaults.hpp"
#include "platform/window.hpp"
#include "services/main_window_visibility.hpp"

namespace clikora {

// The holder of the one main window. It adopts the window the root view is placed
// in (identifier, delegate, size limits), restores the content size the user left
// it at or applies a default the first time (before the window is first shown), stores the size
// when a resize ends or the window closes, brings the window forward, makes the application regular
// while the window is shown and an accessory once it is closed, opens or toggles
// the sidebar, and tells one listener whether the window counts as visible.
// Main thread only.
class MainWindowStore final : public MainWindowVisibility,
                              public platform::WindowDelegate,
                              public std::enable_shared_from_this<MainWindowStore> {
 public:
  static constexpr std::string_view windowIdentifier = "main-window";
  static constexpr platform::Size minimumWindowContentSize{760, 600};
  static constexpr platform::Size maximumWindowContentSize{1100, 1.7976931348623157e308};
  static constexpr platform::Size defaultWindowContentSize{900, 760};
  static constexpr std::string_view windowSizeKey = "com.orvane.Presswick.mainWindowContentSize.v2";

  using VisibilityHandler = std::function<void(bool visible)>;

  static std::shared_ptr<MainWindowStore> make(platform::Application& application,
                                               MainQueue& mainQueue,
                                               platform::UserDefaults& defaults);

  // The adopted window; set by the first setWindow() or window search, never cleared.
  [[nodiscard]] std::shared_ptr<platform::Window> window() const { return window_; }
  void setWindow(std::shared_ptr<platform::Window> window);
  void showWindow();
  void toggleSidebar();
  void showSidebar();
  void syncDeviceUpdateVisibility();

  [[nodiscard]] bool isWindowVisible() const override;
  [[nodiscard]] bool isDevicePageVisible() const;

  void setDeviceUpdatesVisibilityHandler(VisibilityHandler handler) {
    deviceUpdatesVisibilityHandler_ = std::move(handler);
  }
  // Called once the window has closed (and stayed closed).
  void setWindowClosedHandler(std::function<void()> handler) {
    windowClosedHandler_ = std::move(handler);
  }
  [[nodiscard]] bool hasDeviceUpdatesVisibilityHandler() const {
    return static_cast<bool>(deviceUpdatesVisibilityHandler_);
  }

  // platform::WindowDelegate
  void windowWillClose() override;
  void windowDidMiniaturize() override;
  void windowDidDeminiaturize() override;
  void windowDidEndLiveResize() override;

 private:
  MainWindowStore(platform::Application& application, MainQueue& mainQueue,
                  platform::UserDefaults& defaults);

  std::shared_ptr<platform::Window> resolveWindow() const;
  void configureWindow(platform::Window& window);
  [[nodiscard]] std::optional<platform::Size> storedWindowSize() const;
  void applyDefaultWindowSize();
  void saveWindowSize();

  platform::Application& application_;
  MainQueue& mainQueue_;
  platform::UserDefaults& defaults_;
  // Found windows are remembered from const reads too.
  mutable std::shared_ptr<platform::Window> window_;
  VisibilityHandler deviceUpdatesVisibilityHandler_;
  std::function<void()> windowClosedHandler_;
};

}  // namespace clikora
