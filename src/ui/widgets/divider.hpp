#pragma once

#include <QWidget>

namespace clikora::ui {

// A one-pixel horizontal rule in the palette's separator colour across the width
// it is given, starting `leadingInset` points from its leading edge.
class Divider final : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(int leadingInset = 0, QWidget* parent = nullptr);

  [[nodiscard]] int leadingInset() const { return leadingInset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int leadingInset_;
};

}  // namespace clikora::ui
