#pragma once

#include <QAbstractButton>

namespace clikora::ui {

// A button with no bezel of its own: its child widgets are what the user sees,
// and its whole rectangle, gaps between them included, takes the click.
class PlainButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PlainButton(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;
};

}  // namespace clikora::ui
