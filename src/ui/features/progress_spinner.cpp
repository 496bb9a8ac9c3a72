/*
 * Paints a faint full ring with a 100° round-capped arc over it, and turns the arc by 30° every 50
 * ms. The basic timer runs only between show and hide events, so a spinner that is off screen gets
 * no ticks. One full turn takes 12 frames, or 600 ms.
 */
#include "ui/features/progress_spinner.hpp"

#include <QPainter>
#include <QTimerEvent>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kFrameMs = 50;
constexpr int kDegreesPerFrame = 30;
constexpr int kArcDegrees = 100;

}  // namespace

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressSpinner::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // For a 12-pixel spinner the pen is about 1.7 wide, and the ring is inset by one pen width on
  // each side so the stroke stays inside the widget.
  const qreal pen = size_ / 7.0;
  const QRectF bounds = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  const QColor ink = palette().color(foregroundRole());
  painter.setPen(QPen(withOpacity(ink, 0.2), pen));
  painter.drawEllipse(bounds);
  painter.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise.
  painter.drawArc(bounds, -angle_ * 16, -kArcDegrees * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  turning_.start(kFrameMs, this);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  turning_.stop();
}

void ProgressSpinner::timerEvent(QTimerEvent* event) {
  // Timers other than turning_ go to the base class.
  if (event->timerId() != turning_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  angle_ = (angle_ + kDegreesPerFrame) % 360;
  update();
}

}  // namespace clikora::ui
