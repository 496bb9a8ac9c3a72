/*
 * Builds a row of checkable Segment buttons in a horizontal layout with no spacing. The segments
 * are kept in an exclusive QButtonGroup that maps each segment to its id. addSegment clears the
 * previous last segment's last flag and the new segment's first flag, so only the two ends keep
 * rounded outer corners. The group's clicks are re-emitted as segmentChosen, while setCurrentId
 * blocks the group's signals. Segment object names are derived from the control's name and rebuilt
 * whenever that name changes or a segment is added.
 */
#include "ui/widgets/segmented_control.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/widgets/wheel_guard.hpp"

namespace clikora::ui {

namespace {

constexpr int kSegmentHeight = 24;
constexpr int kHorizontalPadding = 12;
constexpr int kMinimumPadding = 3;
constexpr int kSymbolSize = 14;
constexpr qreal kRadius = 6.0;

// One segment: a title and an optional symbol on a plain or accent fill. The
// first and last segments round their outer corners.
class Segment final : public QAbstractButton {
 public:
  Segment(const QString& title, std::string_view symbol, QWidget* parent)
      : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // Both flags start true, so a lone segment rounds all four corners; addSegment clears them as
  // neighbours arrive.
  bool first = true;
  bool last = true;

  [[nodiscard]] QSize sizeHint() const override {
    int width = fontMetrics().horizontalAdvance(text()) + 2 * kHorizontalPadding;
    // 6 is the gap between symbol and title, used only when both are present; paintEvent uses the
    // same value.
    if (!symbol_.empty()) width += kSymbolSize + (text().isEmpty() ? 0 : 6);
    return {width, kSegmentHeight};
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    // Square off the inner corners.
    if (!first) shape.addRect(bounds.adjusted(0, 0, -bounds.width() / 2, 0));
    if (!last) shape.addRect(bounds.adjusted(bounds.width() / 2, 0, 0, 0));
    shape.setFillRule(Qt::WindingFill);
    const QPainterPath outline = shape.simplified();

    const QColor textColor = colors.color(QPalette::WindowText);
    QColor fill = isChecked() ? accentColor(colors) : colors.color(QPalette::Button);
    // Only an unchecked segment darkens while pressed; the checked accent fill stays as it is.
    if (isDown() && !isChecked()) fill = fill.darker(110);
    painter.fillPath(outline, isEnabled() ? fill : withOpacity(fill, 0.5));
    painter.setPen(QPen(withOpacity(textColor, 0.18), 1));
    painter.drawPath(outline);

    QColor ink = isChecked() ? colors.color(QPalette::HighlightedText) : textColor;
    if (!isEnabled()) ink = withOpacity(ink, 0.45);
    // A segment narrower than it would like (a control of fixed width) gives up
    // its padding before its title.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int symbolWidth = symbol_.empty() ? 0 : kSymbolSize + (text().isEmpty() ? 0 : 6);
    // For example, in a 60-wide segment with 40-wide text and no symbol the padding is 10. At 40
    // wide it would be 0, so it is raised to the minimum of 3.
    const int padding =
        std::clamp((width() - textWidth - symbolWidth) / 2, kMinimumPadding, kHorizontalPadding);
    const QRect content = rect().adjusted(padding, 0, -padding, 0);
    // When the content does not fit, max(0, …) starts it at the padding, and the text rectangle
    // ends at the content's right edge.
    int x = content.left() + std::max(0, (content.width() - textWidth - symbolWidth) / 2);
    if (!symbol_.empty()) {
      const QRectF symbolRect(x, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
      SymbolRegistry::paint(painter, symbolRect, symbol_, ink);
      x += symbolWidth;
    }
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, content.right() - x + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
      // Focus is shown as a thicker accent outline traced over the border.
      painter.setPen(QPen(withOpacity(accentColor(colors), 0.6), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(outline);
    }
  }

 private:
  std::string symbol_;
};

}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)) {
  group_.setExclusive(true);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  connect(&group_, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT segmentChosen(id); });
  // Renaming the control renames its segments, so their names always follow the control's current
  // objectName.
  connect(this, &QObject::objectNameChanged, this, [this] { renameSegments(); });
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  guardWheel(this);
}

QAbstractButton* SegmentedControl::addSegment(const QString& title, int id,
                                              std::string_view symbol) {
  auto* segment = new Segment(title, symbol, this);
  // The segment added last is the group's last button, and it loses its right rounding here.
  const auto buttons = group_.buttons();
  if (!buttons.isEmpty()) {
    // The cast relies on addSegment being the only place buttons join the group, so every button
    // is a Segment.
    static_cast<Segment*>(buttons.last())->last = false;
    segment->first = false;
  }
  group_.addButton(segment, id);
  layout_->addWidget(segment);
  renameSegments();
  return segment;
}

void SegmentedControl::setCurrentId(int id) {
  const QSignalBlocker blocker(group_);
  // An unknown id gives a null button and falls through to clearing the choice.
  if (QAbstractButton* chosen = group_.button(id)) {
    chosen->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; lift it to clear the choice.
  group_.setExclusive(false);
  for (QAbstractButton* button : group_.buttons()) button->setChecked(false);
  group_.setExclusive(true);
}

void SegmentedControl::renameSegments() {
  for (QAbstractButton* button : group_.buttons())
    button->setObjectName(objectName() + QLatin1Char('.') + QString::number(group_.id(button)));
}

}  // namespace clikora::ui
