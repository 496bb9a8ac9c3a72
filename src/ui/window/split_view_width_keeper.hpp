#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "base/task_queue.hpp"

class QSplitter;

namespace clikora::ui {

// The range the sidebar pane is kept in, and the width it is put back to when it
// is found outside it. A width equal to either limit is inside.
struct SplitViewWidthRule {
  int minimumWidth = 220;
  int defaultWidth = 240;
  int maximumWidth = 260;

  // The width to put the pane back to; none when `width` is inside the range.
  [[nodiscard]] std::optional<int> correction(int width) const;
};

// Keeps the first pane of a splitter within the rule, applying it after the
// splitter is shown and after each move of its handle: at the next turn of the
// main queue and again 0.15 s later, when layouts have settled. A collapsed
// (hidden) sidebar is left alone; shown again, it comes back at the width it
// had, not at whatever its size hint would give it.
class SplitViewWidthKeeper final : public QObject {
  Q_OBJECT

 public:
  SplitViewWidthKeeper(QSplitter* splitter, SplitViewWidthRule rule,
                       std::shared_ptr<MainQueue> mainQueue);

  void schedule();
  void apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keepWidth();

  QPointer<QSplitter> splitter_;
  QPointer<QWidget> sidebar_;
  const QObject* splitterObject_;
  const QObject* sidebarObject_;
  SplitViewWidthRule rule_;
  // The width the visible sidebar last had, and how many of the queued
  // applications still put it back (both of one schedule()).
  int keptWidth_;
  int restorePasses_ = 0;
  bool collapsed_ = false;
  std::shared_ptr<MainQueue> mainQueue_;
};

}  // namespace clikora::ui
