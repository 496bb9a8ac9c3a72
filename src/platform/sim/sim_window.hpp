/*
 * Supplies simulated window-side objects for tests: a split view controller, a plain view
 * controller with children, and a window. The window's user* methods change state and notify a
 * weakly held delegate. That delegate is locked anew for each notification, so one that has been
 * destroyed is skipped. Set-up methods change state silently. Inspection methods expose the
 * counters and logs that the platform-facing methods fill.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.hpp"

namespace clikora::sim {

// A split view whose sidebar the test can collapse; counts the toggles.
class SimSplitViewController final : public platform::SplitViewController,
                                     public platform::ViewController {
 public:
  // Test-controlled state returned directly by the overrides. toggleSidebar flips
  // firstItemCollapsed even when hasItems is false.
  bool hasItems = true;
  bool firstItemCollapsed = false;
  int toggleCount = 0;

  [[nodiscard]] bool hasFirstItem() const override { return hasItems; }
  [[nodiscard]] bool isFirstItemCollapsed() const override { return firstItemCollapsed; }
  void toggleSidebar() override {
    ++toggleCount;
    firstItemCollapsed = !firstItemCollapsed;
  }
  // Returns itself so code holding a ViewController can reach the split view side; a split view
  // lists no children.
  platform::SplitViewController* asSplitViewController() override { return this; }
  std::vector<platform::ViewController*> childViewControllers() override { return {}; }
};

// A plain view controller with children the test adds.
class SimViewController final : public platform::ViewController {
 public:
  // Shared ownership keeps children alive while listed here. childViewControllers hands out raw
  // pointers that stay valid only as long as the children remain in this vector.
  std::vector<std::shared_ptr<platform::ViewController>> children;

  platform::SplitViewController* asSplitViewController() override { return nullptr; }
  std::vector<platform::ViewController*> childViewControllers() override;
};

// A window whose state the test reads and changes. The user* methods act as the
// user would, telling the delegate as the platform does.
class SimWindow final : public platform::Window {
 public:
  // platform::Window
  [[nodiscard]] std::string identifier() const override { return identifier_; }
  void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
  void setDelegate(std::weak_ptr<platform::WindowDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setReleasedWhenClosed(bool released) override { releasedWhenClosed_ = released; }
  void setContentMinSize(platform::Size size) override { contentMinSize_ = size; }
  void setContentMaxSize(platform::Size size) override { contentMaxSize_ = size; }
  void setContentSize(platform::Size size) override;
  [[nodiscard]] std::optional<platform::Size> contentViewSize() const override;
  // Unlike contentViewSize, this returns the size even when the window has no content view.
  [[nodiscard]] platform::Size contentRectSize() const override { return contentSize_; }
  [[nodiscard]] bool isVisible() const override { return visible_; }
  [[nodiscard]] bool isMiniaturized() const override { return miniaturized_; }
  void deminiaturize() override;
  void makeKeyAndOrderFront() override;
  [[nodiscard]] bool isPanel() const override { return panel_; }
  platform::ViewController* contentViewController() override {
    return contentViewController_.get();
  }
  bool sendToggleSidebarToFirstResponder() override;
  void setPreferredAppearance(std::optional<platform::Appearance> appearance) override {
    preferredAppearance_ = appearance;
  }

  // Acting as the user.
  void userClose();
  void userMiniaturize();
  void userDeminiaturize();
  void userResize(platform::Size size);

  // Set-up and inspection.
  void setVisible(bool visible) { visible_ = visible; }
  void setPanel(bool panel) { panel_ = panel; }
  void setHasContentView(bool hasContentView) { hasContentView_ = hasContentView; }
  void setContentViewController(std::shared_ptr<platform::ViewController> controller) {
    contentViewController_ = std::move(controller);
  }
  void setHasFirstResponder(bool hasFirstResponder) { hasFirstResponder_ = hasFirstResponder; }
  // True only while the delegate object is still alive, not merely because one was once set.
  [[nodiscard]] bool hasDelegate() const { return !delegate_.expired(); }
  [[nodiscard]] bool releasedWhenClosed() const { return releasedWhenClosed_; }
  [[nodiscard]] platform::Size contentMinSize() const { return contentMinSize_; }
  [[nodiscard]] platform::Size contentMaxSize() const { return contentMaxSize_; }
  [[nodiscard]] platform::Size contentSize() const { return contentSize_; }
  [[nodiscard]] const std::vector<platform::Size>& contentSizeLog() const {
    return contentSizeLog_;
  }
  [[nodiscard]] int orderFrontCount() const { return orderFrontCount_; }
  [[nodiscard]] int firstResponderToggleCount() const { return firstResponderToggleCount_; }
  [[nodiscard]] std::optional<platform::Appearance> preferredAppearance() const {
    return preferredAppearance_;
  }

 private:
  // Null once the delegate is destroyed; each notifier then skips the call.
  std::shared_ptr<platform::WindowDelegate> delegate() const { return delegate_.lock(); }

  std::string identifier_;
  std::weak_ptr<platform::WindowDelegate> delegate_;
  bool releasedWhenClosed_ = true;
  platform::Size contentMinSize_;
  platform::Size contentMaxSize_;
  // Starts at 480 by 270 with no entry in contentSizeLog_, which records only setContentSize
  // calls.
  platform::Size contentSize_{480, 270};
  std::vector<platform::Size> contentSizeLog_;
  bool visible_ = false;
  bool miniaturized_ = false;
  bool panel_ = false;
  bool hasContentView_ = true;
  bool hasFirstResponder_ = false;
  // Each window starts with a plain view controller, so contentViewController is non-null until a
  // test sets null.
  std::shared_ptr<platform::ViewController> contentViewController_ =
      std::make_shared<SimViewController>();
  int orderFrontCount_ = 0;
  int firstResponderToggleCount_ = 0;
  std::optional<platform::Appearance> preferredAppearance_;
};

}  // namespace clikora::sim
