/*
 * A checkable button drawn as a 38×22 rounded track with a round knob, which sits left when off
 * and right when on. Any point in the widget counts as a hit. The track is centred in whatever
 * rectangle the widget gets, and a focus ring is drawn around it while it has focus.
 */
#include "ui/widgets/switch.hpp"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kTrackWidth = 38;
constexpr int kTrackHeight = 22;
constexpr qreal kKnobInset = 2.0;

}  // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const {
  return {kTrackWidth, kTrackHeight};
}

bool Switch::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void Switch::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  QRectF track(0, 0, kTrackWidth, kTrackHeight);
  // The track is centred, so a widget larger than its hint still draws the switch in the middle.
  track.moveCenter(QRectF(rect()).center());

  QColor trackColor =
      isChecked() ? accentColor(colors) : withOpacity(colors.color(QPalette::WindowText), 0.18);
  QColor knobColor(Qt::white);
  if (!isEnabled()) {
    // The accent fades by half; the faint grey of an off track fades less, so
    // that a disabled off switch stays visible on a card.
    trackColor = withOpacity(trackColor, isChecked() ? 0.45 : 0.75);
    knobColor = withOpacity(knobColor, 0.8);
  }
  // A radius of half the height turns the track's ends into semicircles.
  const qreal radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackColor);
  painter.drawRoundedRect(track, radius, radius);

  // The knob is 22-4 = 18. With the track at x 0, an off knob starts at 2, and an on knob starts
  // at 38-2-18 = 18.
  const qreal knobSize = track.height() - 2 * kKnobInset;
  const qreal knobX =
      isChecked() ? track.right() - kKnobInset - knobSize : track.left() + kKnobInset;
  const QRectF knob(knobX, track.top() + kKnobInset, knobSize, knobSize);
  // A faint dark rim keeps the white knob visible on a light, off track.
  painter.setPen(QPen(withOpacity(Qt::black, 0.15), 0.5));
  painter.setBrush(knobColor);
  painter.drawEllipse(knob);

  if (hasFocus()) {
    painter.setPen(QPen(withOpacity(accentColor(colors), 0.5), 2));
    painter.setBrush(Qt::NoBrush);
    // The ring sits one pixel outside the track, with the radius grown by one so it stays
    // concentric.
    painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
  }
}

}  // namespace clikora::ui
