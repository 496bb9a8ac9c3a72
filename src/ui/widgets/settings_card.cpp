/*
 * A frame that holds its content in a vertical layout with 14-point side margins, 12-point top and
 * bottom margins, and no spacing. It paints its own rounded background: the card fill colour
 * inside a one-pixel separator outline of radius 8. It expands across the width but grows no
 * taller than its layout asks.
 */
#include "ui/widgets/settings_card.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kSideMargin = 14;
constexpr int kVerticalMargin = 12;
constexpr qreal kCornerRadius = 8.0;

}  // namespace

SettingsCard::SettingsCard(QWidget* content, QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(kSideMargin, kVerticalMargin, kSideMargin, kVerticalMargin);
  layout_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  // With no content the layout stays empty, for the caller to fill through contentLayout().
  if (content != nullptr) layout_->addWidget(content);
}

void SettingsCard::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(separatorColor(palette()), 1));
  painter.setBrush(cardFillColor(palette()));
  // The half-pixel inset keeps the antialiased outline inside the frame.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                          kCornerRadius);
}

}  // namespace clikora::ui
