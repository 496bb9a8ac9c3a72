/*
 * Draws the head of a device card and words its connection state. MouseBadge and StatusDot paint
 * their own circles. The constructor lays the badge, the name, the status line and the actions
 * button in one row, and wires the two menu actions to the callbacks it is handed. showDevice is
 * the only way data comes in: from one MouseDevice it sets the name, the state text, the dot
 * colour and the connection icon and title, and it can be called again on every change.
 */
#include "ui/devices/device_card_header.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/features/symbol_button.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

// Pixel sizes. The 22-pixel symbol centred in the 46-pixel badge leaves (46 - 22) / 2 = 12 pixels
// of tinted circle on each side.
constexpr int kBadgeSize = 46;
constexpr int kBadgeSymbolSize = 22;
constexpr int kDotSize = 7;
constexpr int kConnectionIconSize = 11;
constexpr int kActionsSymbolSize = 18;

// The mouse symbol in the accent colour on a circle of the accent at 12 %.
class MouseBadge final : public QWidget {
 public:
  MouseBadge() { setFixedSize(kBadgeSize, kBadgeSize); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor(palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(accent, 0.12));
    painter.drawEllipse(QRectF(rect()));
    QRectF symbol(0, 0, kBadgeSymbolSize, kBadgeSymbolSize);
    symbol.moveCenter(QRectF(rect()).center());
    SymbolRegistry::paint(painter, symbol, "computermouse.fill", accent);
  }
};

// Makes a label in caption font and the secondary colour. It is used for the state, the connection
// type and the bullet between them.
QLabel* captionLabel(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setFont(textFont(TextStyle::caption));
  makeSecondary(label);
  return label;
}

}  // namespace

// The small round light of the connection state; none draws the secondary colour.
class StatusDot final : public QWidget {
 public:
  StatusDot() { setFixedSize(kDotSize, kDotSize); }

  // An empty colour is resolved only at paint time, to the palette's secondary text colour, so it
  // follows a change of theme. update() schedules the repaint.
  void setColor(std::optional<QColor> color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_.value_or(secondaryTextColor(palette())));
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  std::optional<QColor> color_;
};

// The empty optional is tested first, and only after that is the bool read.
QString connectionStateText(const MouseDevice& device) {
  if (!device.isConnected) return QStringLiteral("Checking\u2026");
  return *device.isConnected ? QStringLiteral("Connected") : QStringLiteral("Disconnected");
}

// menu_ is parented to the actions button. The two callbacks are moved into the lambdas that serve
// the menu actions.
DeviceCardHeader::DeviceCardHeader(std::function<void()> rename, std::function<void()> remove,
                                   QWidget* parent)
    : QWidget(parent),
      name_(new QLabel),
      dot_(new StatusDot),
      state_(captionLabel()),
      connectionIcon_(new ThemedSymbol("questionmark.circle", kConnectionIconSize,
                                       ThemedSymbol::Tint::secondary)),
      connection_(captionLabel()),
      actions_(new SymbolButton("ellipsis.circle", kActionsSymbolSize)),
      menu_(new QMenu(actions_)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(new MouseBadge);

  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  name_->setObjectName(QStringLiteral("devices.card.name"));
  name_->setFont(textFont(TextStyle::headline));
  name_->setTextFormat(Qt::PlainText);
  names->addWidget(name_);
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  state_->setObjectName(QStringLiteral("devices.card.state"));
  connection_->setObjectName(QStringLiteral("devices.card.connection"));
  status->addWidget(dot_);
  status->addWidget(state_);
  // A bullet separates the connection state from the connection type.
  status->addWidget(captionLabel(QStringLiteral("\u2022")));
  status->addWidget(connectionIcon_);
  // The negative spacing pulls the connection text a little closer to its icon than the row's
  // usual spacing.
  status->addSpacing(-2);
  status->addWidget(connection_);
  status->addStretch(1);
  names->addLayout(status);
  row->addLayout(names, 1);

  actions_->setObjectName(QStringLiteral("devices.card.actions"));
  actions_->setToolTip(QStringLiteral("More"));
  actions_->setAccessibleName(QStringLiteral("More"));
  QAction* renameAction = menu_->addAction(QStringLiteral("Rename..."));
  renameAction->setObjectName(QStringLiteral("devices.card.rename"));
  menu_->addSeparator();
  QAction* removeAction = menu_->addAction(QStringLiteral("Remove"));
  removeAction->setObjectName(QStringLiteral("devices.card.remove"));
  // The connections use this as context, so the callbacks stop being reachable once the header is
  // destroyed.
  connect(renameAction, &QAction::triggered, this, [rename = std::move(rename)] { rename(); });
  connect(removeAction, &QAction::triggered, this, [remove = std::move(remove)] { remove(); });
  actions_->setMenu(menu_);
  row->addWidget(actions_, 0, Qt::AlignVCenter);
}

void DeviceCardHeader::showDevice(const MouseDevice& device, const QString& displayName) {
  name_->setText(displayName);
  state_->setText(connectionStateText(device));
  std::optional<QColor> dot;  // known to be away: the secondary colour
  // A state that is not yet known draws the warning colour, and a connected mouse draws a fixed
  // green.
  if (!device.isConnected) {
    dot = warningColor();
  } else if (*device.isConnected) {
    dot = QColor(0x34, 0xC7, 0x59);
  }
  dot_->setColor(dot);
  // The icon and the caption both come from the connection type, through iconName and title.
  connectionIcon_->setSymbol(iconName(device.connectionType));
  connection_->setText(deviceText(title(device.connectionType)));
}

}  // namespace clikora::ui
