/*
 * Draws the profile icon chooser and the active profile's badge. ProfileIconGrid lays out one
 * clickable ProfileIconCell per name from profileIcons(), six to a row, and reports a click
 * through its chosen callback without marking the cell itself. The owner marks the selection by
 * calling setSelectedIcon. Cells and badge render their icon through profileIconPixmap at paint
 * time, with the widget's palette and device pixel ratio, so a palette change shows on the next
 * paint.
 */
#include "ui/features/profile_icon_grid.hpp"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "ui/features/profile_icon_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/root_view_state.hpp"

namespace clikora::ui {
namespace {

// Logical sizes: the cell icon at 18 inside the 36 cell, and the badge icon at 22 inside the 48
// disc.
constexpr int kCellIconSize = 18;
constexpr qreal kCellCornerRadius = 8;
constexpr int kGridColumns = 6;
constexpr int kGridSpacing = 8;
constexpr int kBadgeIconSize = 22;

void drawIconCentred(QPainter& painter, const QRect& bounds, const std::string& iconName, int size,
                     const QColor& color, const ImageLookup& lookup, qreal ratio) {
  // Centres a size × size square on the bounds' centre; a 36 cell with an 18 icon puts its
  // top-left at (9, 9).
  QRect target(0, 0, size, size);
  target.moveCenter(bounds.center());
  painter.drawPixmap(target.topLeft(), profileIconPixmap(iconName, size, color, lookup, ratio));
}

}  // namespace

ProfileIconCell::ProfileIconCell(std::string iconName, ImageLookup lookup, QWidget* parent)
    : QAbstractButton(parent), iconName_(std::move(iconName)), lookup_(std::move(lookup)) {
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  // The button shows no text, so its icon name serves as its accessible name.
  setAccessibleName(QString::fromStdString(iconName_));
}

void ProfileIconCell::setSelected(bool selected) {
  // Repaints only when the state actually changes.
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void ProfileIconCell::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  // A selected cell fills with the accent and draws its icon white; others fill with the secondary
  // text colour at 10 percent and draw in the window text colour.
  const QColor background =
      selected_ ? accentColor(colors) : withOpacity(secondaryTextColor(colors), 0.1);
  const QColor foreground = selected_ ? QColor(Qt::white) : colors.color(QPalette::WindowText);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kCellCornerRadius, kCellCornerRadius);
  // While pressed, the fill is darkened by a factor of 1.15.
  painter.fillPath(shape, isDown() ? background.darker(115) : background);
  drawIconCentred(painter, rect(), iconName_, kCellIconSize, foreground, lookup_,
                  devicePixelRatioF());
}

ProfileIconGrid::ProfileIconGrid(const ImageLookup& lookup,
                                 std::function<void(const std::string&)> chosen, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("profileManager.iconGrid"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(kGridSpacing);
  // The grid takes its fixed size from its cells, not from the space a parent layout offers.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  int index = 0;
  for (const std::string_view name : profileIcons()) {
    auto* cell = new ProfileIconCell(std::string(name), lookup);
    cell->setObjectName(QStringLiteral("profileManager.icon.") +
                        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // The cell is captured by pointer, and its name is read when the click happens.
    connect(cell, &QAbstractButton::clicked, this, [chosen, cell] { chosen(cell->iconName()); });
    // Row-major placement: index 7 goes to row 1, column 1.
    grid->addWidget(cell, index / kGridColumns, index % kGridColumns);
    cells_.push_back(cell);
    ++index;
  }
}

void ProfileIconGrid::setSelectedIcon(std::string_view iconName) {
  // Every cell is set, so the previously marked cell is cleared; with no match, none stays marked.
  for (ProfileIconCell* cell : cells_) cell->setSelected(cell->iconName() == iconName);
}

ProfileBadge::ProfileBadge(ImageLookup lookup, QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)) {
  setFixedSize(side, side);
}

void ProfileBadge::setIconName(std::string iconName) {
  // An unchanged name costs no repaint.
  if (iconName == iconName_) return;
  iconName_ = std::move(iconName);
  update();
}

void ProfileBadge::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = accentColor(palette());
  painter.setPen(Qt::NoPen);
  // The disc is the accent at 12 percent opacity behind the full-accent icon.
  painter.setBrush(withOpacity(accent, 0.12));
  painter.drawEllipse(QRectF(rect()));
  drawIconCentred(painter, rect(), iconName_, kBadgeIconSize, accent, lookup_, devicePixelRatioF());
}

}  // namespace clikora::ui
