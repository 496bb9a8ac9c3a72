#pragma once

#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace clikora::ui {

// The scrolling page of one section: a column of at most 700 points (636 of
// content between 32-point margins), centred in a wider area and filling a
// narrower one, whose children are stacked from the top with the page's spacing.
// It tells when the page comes on screen and when it leaves it. The vertical
// scroll bar lies over the column's trailing margin instead of taking room of
// its own, so the content does not jump sideways when the bar appears.
class PageFrame : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int maximumColumnWidth = 700;
  static constexpr int margin = 32;
  static constexpr int spacing = 20;
  static constexpr int generalSpacing = 16;

  explicit PageFrame(int stackSpacing = spacing, QWidget* parent = nullptr);

  // Appends a child to the page's stack.
  void addWidget(QWidget* child);
  [[nodiscard]] QWidget* column() const { return column_; }
  [[nodiscard]] QVBoxLayout* columnLayout() const { return columnLayout_; }

 Q_SIGNALS:
  void pageAppeared();
  void pageDisappeared();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void overlayScrollBar();

  QWidget* column_;
  QVBoxLayout* columnLayout_;
  bool onScreen_ = false;
};

// The title row of a page: the title (and a subtitle when not empty) at the
// leading edge, the actions, when given, at the trailing edge level with the top
// of the title.
[[nodiscard]] QWidget* pageHeader(const QString& title, const QString& subtitle = {},
                                  QWidget* actions = nullptr);

}  // namespace clikora::ui
