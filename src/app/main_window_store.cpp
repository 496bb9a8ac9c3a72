/*
 * This file tracks the main window. It resolves the window by identifier, configures its limits
 * and delegate, and restores the stored content size or applies a default one. It saves the size
 * on close and at the end of a live resize. It switches the application to a regular activation
 * policy when showing the window and to accessory once it has closed. It also reports to a handler
 * whether the device page can be seen. Work that depends on window state runs through the main
 * queue.
 */
#include "app/main_window_store.hpp"

#include <chrono>
#include <functional>

#include "app/window_size_text.hpp"
#include "settings/config.hpp"

namespace clikora {

// A compile-time check on windowSizeKey with its versioned suffix: a key change that fails
// detail::isBundleKey stops the build.
static_assert(detail::isBundleKey(MainWindowStore::windowSizeKey, ".mainWindowContentSize.v2"));

namespace {

// This delay applies only to a window that is already visible when it is handed over.
constexpr auto kDefaultSizeDelay = std::chrono::milliseconds(100);

bool isPositive(platform::Size size) {
  return size.width > 0 && size.height > 0;
}

// Depth first: the controller itself when it is a split view, else the first
// split view among its children.
platform::SplitViewController* findSplitViewController(platform::ViewController* controller) {
  // A null controller ends the recursion at that branch.
  if (controller == nullptr) return nullptr;
  if (auto* split = controller->asSplitViewController()) return split;
  for (platform::ViewController* child : controller->childViewControllers()) {
    if (auto* found = findSplitViewController(child)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<MainWindowStore> MainWindowStore::make(platform::Application& application,
                                                       MainQueue& mainQueue,
                                                       platform::UserDefaults& defaults) {
  // Always created inside a shared_ptr, which the weak_from_this and shared_from_this calls below
  // require.
  return std::shared_ptr<MainWindowStore>(new MainWindowStore(application, mainQueue, defaults));
}

MainWindowStore::MainWindowStore(platform::Application& application, MainQueue& mainQueue,
                                 platform::UserDefaults& defaults)
    : application_(application), mainQueue_(mainQueue), defaults_(defaults) {}

// The cached window is reused only if its identifier still matches. Otherwise the lookup takes any
// window with the identifier, then the first non-panel window with a content controller. Whatever
// is found becomes the new cache; nullptr means no window qualifies.
std::shared_ptr<platform::Window> MainWindowStore::resolveWindow() const {
  if (window_ && window_->identifier() == windowIdentifier) return window_;
  const auto windows = application_.windows();
  for (const auto& candidate : windows) {
    if (candidate->identifier() == windowIdentifier) {
      window_ = candidate;
      return candidate;
    }
  }
  for (const auto& candidate : windows) {
    if (candidate->contentViewController() != nullptr && !candidate->isPanel()) {
      window_ = candidate;
      return candidate;
    }
  }
  return nullptr;
}

void MainWindowStore::configureWindow(platform::Window& window) {
  window.setIdentifier(std::string(windowIdentifier));
  // The delegate is held weakly, so the window does not keep the store alive. This runs on every
  // showWindow as well as in setWindow.
  window.setDelegate(weak_from_this());
  // The same window object is shown again after a close.
  window.setReleasedWhenClosed(false);
  window.setContentMinSize(minimumWindowContentSize);
  window.setContentMaxSize(maximumWindowContentSize);
}

std::optional<platform::Size> MainWindowStore::storedWindowSize() const {
  const auto text = defaults_.stringValue(windowSizeKey);
  if (!text) return std::nullopt;
  const auto size = windowSizeFromText(*text);
  // A missing key, unparseable text, or a zero or negative width or height all count as no stored
  // size.
  if (!size || !isPositive(*size)) return std::nullopt;
  return size;
}

void MainWindowStore::setWindow(std::shared_ptr<platform::Window> window) {
  if (!window) return;
  window_ = std::move(window);
  configureWindow(*window_);
  if (const auto stored = storedWindowSize()) {
    // A stored size wins, and nothing is written back.
    window_->setContentSize(*stored);
    return;
  }
  // A window not on screen yet takes its size now, so it first appears at that
  // size and a tiling compositor's own size for it is never overridden later.
  if (!window_->isVisible()) {
    applyDefaultWindowSize();
    return;
  }
  std::weak_ptr<MainWindowStore> weakSelf = weak_from_this();
  // The default is applied after 100 ms; a store destroyed in the meantime is skipped through the
  // weak pointer.
  mainQueue_.asyncAfter(kDefaultSizeDelay, [weakSelf] {
    if (auto self = weakSelf.lock()) self->applyDefaultWindowSize();
  });
}

void MainWindowStore::applyDefaultWindowSize() {
  if (!window_) return;
  window_->setContentSize(defaultWindowContentSize);
  // The default is saved immediately, so later calls to setWindow find a stored size.
  saveWindowSize();
}

void MainWindowStore::saveWindowSize() {
  if (!window_) return;
  // The content view's size is preferred, and the content rect is the fallback. A non-positive
  // size is never stored.
  const platform::Size size = window_->contentViewSize().value_or(window_->contentRectSize());
  if (!isPositive(size)) return;
  defaults_.setString(windowSizeKey, windowSizeText(size));
}

void MainWindowStore::showWindow() {
  // The block holds the store strongly until it runs. Even without a window, the application is
  // still activated.
  mainQueue_.async([self = shared_from_this()] {
    self->application_.setActivationPolicy(platform::ActivationPolicy::regular);
    const auto window = self->resolveWindow();
    if (!window) {
      self->application_.activate(true);
      return;
    }
    self->configureWindow(*window);
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    self->application_.activate(true);
    window->makeKeyAndOrderFront();
    self->syncDeviceUpdateVisibility();
  });
}

void MainWindowStore::windowWillClose() {
  // The size is saved synchronously, before the close completes.
  saveWindowSize();
  mainQueue_.async([self = shared_from_this()] {
    const auto window = self->resolveWindow();
    // The check is deferred to the main queue; if the window is visible again by then, the policy
    // is left as it is and the handler is not called.
    if (window && window->isVisible()) return;
    self->syncDeviceUpdateVisibility();
    self->application_.setActivationPolicy(platform::ActivationPolicy::accessory);
    if (self->windowClosedHandler_) self->windowClosedHandler_();
  });
}

void MainWindowStore::windowDidMiniaturize() {
  syncDeviceUpdateVisibility();
}
void MainWindowStore::windowDidDeminiaturize() {
  syncDeviceUpdateVisibility();
}
void MainWindowStore::windowDidEndLiveResize() {
  saveWindowSize();
}

bool MainWindowStore::isWindowVisible() const {
  const auto window = resolveWindow();
  return window && window->isVisible();
}

bool MainWindowStore::isDevicePageVisible() const {
  const auto window = resolveWindow();
  // All four must hold: a window exists, it is visible, it is not miniaturized, and the
  // application is not hidden.
  return window && window->isVisible() && !window->isMiniaturized() && !application_.isHidden();
}

void MainWindowStore::syncDeviceUpdateVisibility() {
  // Without a registered handler, this does nothing.
  if (deviceUpdatesVisibilityHandler_) deviceUpdatesVisibilityHandler_(isDevicePageVisible());
}

void MainWindowStore::toggleSidebar() {
  if (!window_) return;
  // A split view found in the content controller tree is toggled directly. Otherwise the toggle
  // goes to the first responder.
  if (auto* split = findSplitViewController(window_->contentViewController())) {
    split->toggleSidebar();
    return;
  }
  window_->sendToggleSidebarToFirstResponder();
}

void MainWindowStore::showSidebar() {
  if (!window_) return;
  if (auto* split = findSplitViewController(window_->contentViewController())) {
    // Through a split view, the sidebar is toggled only when its first item exists and is
    // collapsed, so an open sidebar stays open.
    if (split->hasFirstItem() && split->isFirstItemCollapsed()) split->toggleSidebar();
    return;
  }
  window_->sendToggleSidebarToFirstResponder();
}

}  // namespace clikora
