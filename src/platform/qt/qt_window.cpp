#include "platform/qt/qt_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QWidget>
#include <algorithm>

#include "platform/qt/qt_theme.hpp"
#include "platform/qt/window_activation.hpp"

namespace clikora::platform {

namespace {

constexpr int kResizeSettleMilliseconds = 300;

int toPixels(double value) {
  return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(QWIDGETSIZE_MAX)));
}

// The sidebar of a QSplitter is its first widget; collapsed means hidden or zero wide.
class QtSplitViewController final : public SplitViewController, public ViewController {
 public:
  explicit QtSplitViewController(QSplitter* splitter) : splitter_(splitter) {}

  [[nodiscard]] bool hasFirstItem() const override { return splitter_ && splitter_->count() > 0; }
  [[nodiscard]] bool isFirstItemCollapsed() const override {
    if (!hasFirstItem()) return false;
    const QWidget* sidebar = splitter_->widget(0);
    return sidebar->isHidden() || splitter_->sizes().value(0) == 0;
  }
  void toggleSidebar() override {
    if (!hasFirstItem()) return;
    QWidget* sidebar = splitter_->widget(0);
    const bool collapsed = isFirstItemCollapsed();
    sidebar->setVisible(collapsed);
    if (collapsed && splitter_->sizes().value(0) == 0) {
      QList<int> sizes = splitter_->sizes();
      sizes[0] = std::max(sidebar->sizeHint().width(), 200);
      splitter_->setSizes(sizes);
    }
  }
  SplitViewController* asSplitViewController() override { return this; }
  std::vector<ViewController*> childViewControllers() override { return {}; }

 private:
  QPointer<QSplitter> splitter_;
};

// A widget as a node of the view-controller tree: its direct child widgets are
// its children; a QSplitter is a split view.
class QtWidgetViewController final : public ViewController {
 public:
  explicit QtWidgetViewController(QWidget* widget) : widget_(widget) {}

  SplitViewController* asSplitViewController() override {
    auto* splitter = qobject_cast<QSplitter*>(widget_.data());
    if (splitter == nullptr) return nullptr;
    if (!split_) split_ = std::make_unique<QtSplitViewController>(splitter);
    return split_.get();
  }
  std::vector<ViewController*> childViewControllers() override {
    children_.clear();
    if (!widget_) return {};
    for (QWidget* child : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      children_.push_back(std::make_unique<QtWidgetViewController>(child));
    }
    std::vector<ViewController*> result;
    for (const auto& child : children_) result.push_back(child.get());
    return result;
  }

 private:
  QPointer<QWidget> widget_;
  std::unique_ptr<QtSplitViewController> split_;
  std::vector<std::unique_ptr<QtWidgetViewController>> children_;
};

}  // namespace

QtMainWindowWidget::QtMainWindowWidget(QtWindow& owner) : owner_(owner) {
  resizeSettle_.setSingleShot(true);
  resizeSettle_.setInterval(kResizeSettleMilliseconds);
  connect(&resizeSettle_, &QTimer::timeout, this, [this] {
    if (auto listener = owner_.delegate()) listener->windowDidEndLiveResize();
  });
}

void QtMainWindowWidget::closeEvent(QCloseEvent* event) {
  // The listener hears of the close while the window is still on screen.
  if (auto listener = owner_.delegate()) listener->windowWillClose();
  event->accept();
}

void QtMainWindowWidget::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  const bool wasMinimized = (change->oldState() & Qt::WindowMinimized) != 0;
  const bool minimized = isMinimized();
  if (wasMinimized == minimized) return;
  if (auto listener = owner_.delegate()) {
    if (minimized) {
      listener->windowDidMiniaturize();
    } else {
      listener->windowDidDeminiaturize();
    }
  }
}

void QtMainWindowWidget::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Only sizes the user drags to count; the change is taken once dragging stops.
  if (event->spontaneous() && isVisible()) resizeSettle_.start();
}

void QtMainWindowWidget::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window the system restores shows spontaneously; only the program's own
  // showing brings the content on screen anew.
  if (!event->spontaneous()) owner_.didShow();
}

QtWindow::QtWindow() : widget_(new QtMainWindowWidget(*this)) {
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setCentralWidget(new QWidget(widget_));
}

QtWindow::~QtWindow() {
  contentViewController_.reset();
  delete widget_.data();
}

void QtWindow::setContentWidget(QWidget* content) {
  if (!widget_ || content == nullptr) return;
  contentViewController_.reset();
  widget_->setCentralWidget(content);
}

void QtWindow::didShow() {
  if (auto root = rootView_.lock()) root->viewDidAppear();
}

void QtWindow::setReleasedWhenClosed(bool released) {
  // The wrapper owns the widget; a released window is only hidden, never deleted
  // behind the wrapper's back.
  (void)released;
}

void QtWindow::setContentMinSize(Size size) {
  if (widget_) widget_->setMinimumSize(toPixels(size.width), toPixels(size.height));
}

void QtWindow::setContentMaxSize(Size size) {
  // A tiling Wayland compositor (sway) centres a window with a maximum size inside
  // its larger tile, and Qt then shows the window's popups (pickers, context
  // menus) cut short, down to a few pixels. The pages keep their own maximum
  // width, so there the window takes none.
  if (!widget_ || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  widget_->setMaximumSize(toPixels(size.width), toPixels(size.height));
}

void QtWindow::setContentSize(Size size) {
  if (widget_) widget_->resize(toPixels(size.width), toPixels(size.height));
}

std::optional<Size> QtWindow::contentViewSize() const {
  if (!widget_) return std::nullopt;
  // The whole client area is the content: the menu bar belongs to the window chrome.
  const QSize size = widget_->size();
  return Size{static_cast<double>(size.width()), static_cast<double>(size.height())};
}

Size QtWindow::contentRectSize() const {
  if (!widget_) return {};
  return {static_cast<double>(widget_->width()), static_cast<double>(widget_->height())};
}

bool QtWindow::isVisible() const {
  // A minimized window is not on screen.
  return widget_ && widget_->isVisible() && !widget_->isMinimized();
}

bool QtWindow::isMiniaturized() const {
  return widget_ && widget_->isMinimized();
}

void QtWindow::deminiaturize() {
  if (!widget_ || !widget_->isMinimized()) return;
  widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
}

void QtWindow::makeKeyAndOrderFront() {
  if (!widget_) return;
  widget_->show();
  requestWindowActivation(*widget_);
}

ViewController* QtWindow::contentViewController() {
  if (!widget_ || widget_->centralWidget() == nullptr) return nullptr;
  contentViewController_ = std::make_unique<QtWidgetViewController>(widget_->centralWidget());
  return contentViewController_.get();
}

bool QtWindow::sendToggleSidebarToFirstResponder() {
  QWidget* focus = QApplication::focusWidget();
  if (!widget_ || focus == nullptr || focus->window() != widget_.data()) return false;
  // Up the chain from the focused widget, the first split view takes the action.
  for (QWidget* responder = focus; responder != nullptr; responder = responder->parentWidget()) {
    if (auto* splitter = qobject_cast<QSplitter*>(responder)) {
      QtSplitViewController(splitter).toggleSidebar();
      break;
    }
  }
  return true;
}

void QtWindow::setPreferredAppearance(std::optional<Appearance> appearance) {
  if (!widget_) return;
  if (appearance) {
    widget_->setPalette(appearancePalette(*appearance));
    return;
  }
  // Follow the application again, including its later changes.
  widget_->setPalette(QPalette());
  widget_->setAttribute(Qt::WA_SetPalette, false);
}

}  // namespace clikora::platform
