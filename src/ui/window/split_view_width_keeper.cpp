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
    : QObject(splitter), splitter_(splitter), rule_(rule), mainQueue_(std::move(mainQueue)) {
  splitter->installEventFilter(this);
  connect(splitter, &QSplitter::splitterMoved, this, [this] { schedule(); });
}

bool SplitViewWidthKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == splitter_ && event->type() == QEvent::Show) schedule();
  return QObject::eventFilter(watched, event);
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
  const auto width = rule_.correction(sizes[0]);
  if (!width) return;
  const int total = sizes[0] + sizes[1];
  sizes[0] = *width;
  sizes[1] = std::max(0, total - *width);
  splitter_->setSizes(sizes);
}

}  // namespace clikora::ui
