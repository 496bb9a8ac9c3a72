#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "platform/window.hpp"

namespace clikora::platform {

class QtWindow;

// The top-level widget of a QtWindow: passes closing, minimizing, the end of a
// user's resize and showing on to its owner.
class QtMainWindowWidget final : public QMainWindow {
  Q_OBJECT

 public:
  explicit QtMainWindowWidget(QtWindow& owner);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QtWindow& owner_;
  QTimer resizeSettle_;
};

// A window of the application as a Qt main window whose central widget is the
// content view; a QSplitter in the content is its split view, whose first widget
// is the sidebar.
class QtWindow final : public Window, public std::enable_shared_from_this<QtWindow> {
 public:
  QtWindow();
  ~QtWindow() override;

  [[nodiscard]] std::string identifier() const override { return identifier_; }
  void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
  void setDelegate(std::weak_ptr<WindowDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setReleasedWhenClosed(bool released) override;
  void setContentMinSize(Size size) override;
  void setContentMaxSize(Size size) override;
  void setContentSize(Size size) override;
  [[nodiscard]] std::optional<Size> contentViewSize() const override;
  [[nodiscard]] Size contentRectSize() const override;
  [[nodiscard]] bool isVisible() const override;
  [[nodiscard]] bool isMiniaturized() const override;
  void deminiaturize() override;
  void makeKeyAndOrderFront() override;
  [[nodiscard]] bool isPanel() const override { return false; }
  ViewController* contentViewController() override;
  bool sendToggleSidebarToFirstResponder() override;
  void setPreferredAppearance(std::optional<Appearance> appearance) override;

  // Makes `content` the window's content view (taking ownership); a QSplitter in it
  // is the window's split view, whose first widget is the sidebar.
  void setContentWidget(QWidget* content);
  // The root view placed in this window, told when the window is shown.
  void setRootView(std::weak_ptr<RootView> rootView) { rootView_ = std::move(rootView); }
  [[nodiscard]] QMainWindow* widget() const { return widget_.data(); }

 private:
  friend class QtMainWindowWidget;
  std::shared_ptr<WindowDelegate> delegate() const { return delegate_.lock(); }
  void didShow();

  QPointer<QtMainWindowWidget> widget_;
  std::string identifier_;
  std::weak_ptr<WindowDelegate> delegate_;
  std::weak_ptr<RootView> rootView_;
  std::unique_ptr<ViewController> contentViewController_;
};

}  // namespace clikora::platform
