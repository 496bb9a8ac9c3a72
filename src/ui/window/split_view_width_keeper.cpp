#include "ui/window/split_view_width_keeper.hpp"

#include <QEvent>
#include <QSplitter>
#include <chrono>

namespace clikora::ui {

namespace {

constexpr auto kSettleDelay = std::chrono::milliseconds(150);

}  // namespace

std::optional<int> SplitViewWidthRule::correction(int width) const {
  if (width < minimumWidth || width > maximumWidth) return defaultWidth;
  return std::nullopt;
}

SplitViewWidthKeeper::SplitViewWidthKeeper(QSplitter* splitter, SplitViewWidthRule rule,
                                           std::shared_ptr<MainQueue> mainQueue)
    : QObject(splitter),
      splitter_(splitter),
      sidebar_(splitter->count() > 0 ? splitter->widget(0) : nullptr),
      splitterObject_(splitter),
      sidebarObject_(sidebar_.data()),
      rule_(rule),
      keptWidth_(rule.defaultWidth),
      mainQueue_(std::move(mainQueue)) {
  splitter->installEventFilter(this);
  if (sidebar_) sidebar_->installEventFilter(this);
  connect(splitter, &QSplitter::splitterMoved, this, [this] { schedule(); });
}

bool SplitViewWidthKeeper::eventFilter(QObject* watched, QEvent* event) {
  // Compared by identity: while the splitter is being destroyed its children
  // still send events here, and it is no longer a QSplitter by then.
  if (watched == splitterObject_ && event->type() == QEvent::Show) schedule();
  if (watched == sidebarObject_ && sidebar_) {
    if (event->type() == QEvent::Resize) keepWidth();
    // Collapsed on its own, not with the window.
    if (event->type() == QEvent::Hide && sidebar_->isHidden()) collapsed_ = true;
    // Shown again after it was collapsed: the splitter lays it out at its size
    // hint first; the kept width goes back once that has settled.
    if (event->type() == QEvent::Show && collapsed_) {
      collapsed_ = false;
      restorePasses_ = 2;
      schedule();
    }
  }
  return QObject::eventFilter(watched, event);
}

void SplitViewWidthKeeper::keepWidth() {
  if (restorePasses_ > 0 || !sidebar_->isVisible()) return;
  const int width = sidebar_->width();
  if (!rule_.correction(width)) keptWidth_ = width;
}

void SplitViewWidthKeeper::schedule() {
  // The queued work holds the keeper weakly: a keeper gone by then does nothing.
  QPointer<SplitViewWidthKeeper> self(this);
  auto applyIfAlive = [self] {
    if (self) self->apply();
  };
  mainQueue_->async(applyIfAlive);
  mainQueue_->asyncAfter(kSettleDelay, applyIfAlive);
}

void SplitViewWidthKeeper::apply() {
  if (!splitter_ || splitter_->count() < 2) return;
  const QWidget* sidebar = splitter_->widget(0);
  if (sidebar->isHidden()) return;
  QList<int> sizes = splitter_->sizes();
  std::optional<int> width = rule_.correction(sizes[0]);
  if (restorePasses_ > 0) {
    --restorePasses_;
    if (sizes[0] != keptWidth_) width = keptWidth_;
  }
  if (!width) return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = *width;
  sizes[1] = std::max(0, total - *width);
  splitter_->setSizes(sizes);
}

}  // namespace clikora::ui
