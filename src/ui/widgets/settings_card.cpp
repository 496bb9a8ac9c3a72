#include "ui/widgets/settings_card.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kSideMargin = 14;
constexpr int kVerticalMargin = 12;
constexpr qreal kCornerRadius = 8.0;

QColor blend(const QColor& base, const QColor& over, qreal amount) {
  return QColor::fromRgbF(
      static_cast<float>(base.redF() + (over.redF() - base.redF()) * amount),
      static_cast<float>(base.greenF() + (over.greenF() - base.greenF()) * amount),
      static_cast<float>(base.blueF() + (over.blueF() - base.blueF()) * amount));
}

}  // namespace

SettingsCard::SettingsCard(QWidget* content, QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(kSideMargin, kVerticalMargin, kSideMargin, kVerticalMargin);
  layout_->setSpacing(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  if (content != nullptr) layout_->addWidget(content);
}

void SettingsCard::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor window = palette().color(QPalette::Window);
  const QColor text = palette().color(QPalette::WindowText);
  painter.setPen(QPen(blend(window, text, 0.12), 1));
  painter.setBrush(blend(window, text, 0.035));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                          kCornerRadius);
}

}  // namespace clikora::ui
