#pragma once

#include <QAbstractButton>

namespace clikora::ui {

// A button that looks like a line of small secondary text, underlined while the
// pointer is over it.
class TextLinkButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TextLinkButton(const QString& text, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

}  // namespace clikora::ui
