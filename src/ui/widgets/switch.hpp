#pragma once

#include <QAbstractButton>

namespace clikora::ui {

// An on/off switch drawn as a rounded track with a sliding knob. Its whole
// rectangle is its hit area; a click or the space key flips it and emits
// clicked(bool), setChecked() from code does not.
class Switch final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit Switch(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] bool hitButton(const QPoint& position) const override;
};

}  // namespace clikora::ui
