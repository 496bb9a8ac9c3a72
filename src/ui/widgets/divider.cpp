/*
 * Paints a line one pixel high across the widget's width, starting leadingInset points from the
 * left. The widget is fixed at that height.
 */
#include "ui/widgets/divider.hpp"

#include <QPainter>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

Divider::Divider(int leadingInset, QWidget* parent) : QWidget(parent), leadingInset_(leadingInset) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // max(0, …) keeps the width from going negative when the widget is narrower than its inset.
  painter.fillRect(QRect(leadingInset_, 0, std::max(0, width() - leadingInset_), 1),
                   separatorColor(palette()));
}

}  // namespace clikora::ui
