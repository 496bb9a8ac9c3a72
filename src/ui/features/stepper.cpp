/*
 * Draws a compact up/down stepper and keeps its integer value. Each StepperHalf is a focusless,
 * auto-repeating button that paints one half of a single rounded shape with a chevron. Stepper
 * stacks the two halves with no gap and turns each click into stepBy(+1) or stepBy(-1). stepBy
 * clamps the value to [minimum, maximum], stores it and emits stepped. setValue only stores the
 * value. The halves' object names follow the stepper's name.
 */
#include "ui/features/stepper.hpp"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/text_styles.hpp"
#include "ui/widgets/wheel_guard.hpp"

namespace clikora::ui {

namespace {

// Each half is 15 by 11 px, so the stacked stepper is 15 by 22 px.
constexpr int kWidth = 15;
constexpr int kHalfHeight = 11;
// A held half fires clicked again after 400 ms and then every 80 ms, so each repeat steps once
// more.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 80;

// One arrow of the stepper: the upper half points up, the lower one down.
class StepperHalf final : public QAbstractButton {
 public:
  StepperHalf(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
    setFixedSize(kWidth, kHalfHeight);
    setAutoRepeat(true);
    setAutoRepeatDelay(kRepeatDelayMs);
    setAutoRepeatInterval(kRepeatIntervalMs);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QColor text = colors.color(QPalette::WindowText);
    // The two halves together make one rounded button.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, up_ ? 0.5 : 0, -0.5, up_ ? 0 : -0.5);
    QPainterPath shape;
    // The rounded rect runs 6 px past the seam and is then clipped at it, so only the two outer
    // corners look rounded. For the upper half, the rect reaches y = 17 but is clipped at 11.
    shape.addRoundedRect(bounds.adjusted(0, up_ ? 0 : -6, 0, up_ ? 6 : 0), 4, 4);
    painter.setClipRect(bounds);
    QColor fill = colors.color(QPalette::Button);
    // A pressed half is filled with a darker shade of the button colour.
    if (isDown()) fill = fill.darker(115);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(withOpacity(text, 0.2), 1));
    painter.drawPath(shape);

    // The chevron's centre is moved half a pixel toward the seam in both halves.
    const QPointF centre = bounds.center() + QPointF(0, up_ ? 0.5 : -0.5);
    const qreal half = 3.0;
    // The two ends sit at centre.y - rise and the tip at centre.y + rise. For the upper half rise
    // is -1.8, so the tip is 1.8 px above the centre: a 6 by 3.6 px chevron pointing up.
    const qreal rise = up_ ? -1.8 : 1.8;
    QPainterPath arrow;
    arrow.moveTo(centre.x() - half, centre.y() - rise);
    arrow.lineTo(centre.x(), centre.y() + rise);
    arrow.lineTo(centre.x() + half, centre.y() - rise);
    // A disabled stepper draws its chevron at 35% opacity.
    painter.setPen(QPen(isEnabled() ? text : withOpacity(text, 0.35), 1.4, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
  }

 private:
  bool up_;
};

}  // namespace

// The value starts at minimum. The constructor does not check that minimum <= maximum or that step
// is positive.
Stepper::Stepper(std::int64_t minimum, std::int64_t maximum, std::int64_t step, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      value_(minimum),
      increment_(new StepperHalf(true, this)),
      decrement_(new StepperHalf(false, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(increment_);
  column->addWidget(decrement_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  guardWheel(this);
  // Auto-repeat makes clicked fire on every repeat, so holding an arrow keeps calling stepBy.
  connect(increment_, &QAbstractButton::clicked, this, [this] { stepBy(1); });
  connect(decrement_, &QAbstractButton::clicked, this, [this] { stepBy(-1); });
  // A stepper named "s" gets children named "s.increment" and "s.decrement".
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    increment_->setObjectName(name + QStringLiteral(".increment"));
    decrement_->setObjectName(name + QStringLiteral(".decrement"));
  });
}

void Stepper::setValue(std::int64_t value) {
  // No clamping and no signal, so a value set from the model never comes back as a step.
  value_ = value;
}

void Stepper::stepBy(int direction) {
  std::int64_t next = value_;
  if (direction > 0) {
    // At the bound the arrow does nothing and nothing is emitted.
    if (value_ >= maximum_) return;
    // For example, with range 10..1000, step 10 and value 995: min(1005, 1000) gives 1000.
    next = std::min(value_ + step_, maximum_);
  } else {
    if (value_ <= minimum_) return;
    next = std::max(value_ - step_, minimum_);
  }
  // Until the model answers, a held arrow keeps stepping from where it got to.
  value_ = next;
  Q_EMIT stepped(next);
}

}  // namespace clikora::ui
