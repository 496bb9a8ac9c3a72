#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace clikora::ui {

// A small indeterminate progress spinner: an arc that turns while the spinner is
// on screen, in the colour of its palette's window text.
class ProgressSpinner final : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressSpinner(int size, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int size_;
  int angle_ = 0;
  QBasicTimer turning_;
};

}  // namespace clikora::ui
