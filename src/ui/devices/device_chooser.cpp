/*
 * A push button that paints its own face and carries a menu of the managed mice. refresh() reads
 * the selected mouse and the manager's list, then updates the painted name and tooltip. It
 * rebuilds the menu only when the list of identity, name and check differs from the last one. Each
 * menu action makes its mouse the root's selection. A palette change forces a rebuild so the check
 * mark is redrawn in the new theme's colour.
 */
#include "ui/devices/device_chooser.hpp"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <string>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPadding = 8;
constexpr int kSpacing = 6;
constexpr int kMouseSymbolSize = 12;
constexpr int kChevronSize = 10;

}  // namespace

DeviceChooser::DeviceChooser(ContentView& root, QWidget* parent)
    : QPushButton(parent), root_(root), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("devices.chooser"));
  setAccessibleName(QStringLiteral("Mouse"));
  setFixedWidth(fixedWidth);
  menu_->setObjectName(QStringLiteral("devices.chooserMenu"));
  setMenu(menu_);
  refresh();
}

void DeviceChooser::refresh() {
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  const auto shown = root_.selectedDevice();
  // With no selected mouse the name is empty, and the button shows only its two symbols.
  name_ = shown ? deviceText(devices.displayName(*shown)) : QString();
  setToolTip(name_);
  update();

  std::vector<std::tuple<std::string, QString, bool>> items;
  for (const auto& device : devices.managedDevices()) {
    // The check follows the identity: two mice may carry the same name.
    items.emplace_back(device.id, deviceText(devices.displayName(device)),
                       shown && device.id == shown->id);
  }
  // An equal list leaves the menu untouched, so an open menu is not rebuilt under the pointer.
  if (items == items_) return;
  items_ = std::move(items);
  menu_->clear();
  // The check icon is rendered once per rebuild, in the current window-text colour.
  const QIcon check = SymbolRegistry::icon("checkmark", palette().color(QPalette::WindowText));
  for (const auto& [id, name, checked] : items_) {
    QAction* item = menu_->addAction(name);
    if (checked) item->setIcon(check);
    // The action's data holds the mouse's identity as a QString.
    item->setData(QString::fromStdString(id));
    // Captured by a copy of its own: clang 14 refuses to capture a structured binding.
    connect(item, &QAction::triggered, this,
            [this, deviceID = id] { root_.setSelectedDeviceID(deviceID); });
  }
}

void DeviceChooser::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  // The check mark is drawn in the text colour of the theme.
  items_.clear();
  refresh();
}

void DeviceChooser::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton bezel;
  initStyleOption(&bezel);
  // Only the style's bevel is drawn; the text, icon and menu arrow are left out because the face
  // is painted below.
  bezel.text.clear();
  bezel.icon = QIcon();
  bezel.features &= ~QStyleOptionButton::HasMenu;
  painter.drawControl(QStyle::CE_PushButtonBevel, bezel);

  const QColor text = palette().color(QPalette::ButtonText);
  const QRect area = rect().adjusted(kPadding, 0, -kPadding, 0);
  const int middle = area.center().y();
  painter.setRenderHint(QPainter::Antialiasing);
  SymbolRegistry::paint(
      painter,
      QRectF(area.left(), middle - kMouseSymbolSize / 2.0, kMouseSymbolSize, kMouseSymbolSize),
      "computermouse", text);
  SymbolRegistry::paint(
      painter,
      QRectF(area.right() - kChevronSize, middle - kChevronSize / 2.0, kChevronSize, kChevronSize),
      "chevron.up.chevron.down", secondaryTextColor(palette()));
  // Worked through at the fixed width of 170: the area runs from 8 to 161. The name then starts at
  // 8 + 12 + 6 = 26 and is 161 - 10 - 6 - 26 = 119 pixels wide, elided at the right.
  const int nameLeft = area.left() + kMouseSymbolSize + kSpacing;
  const int nameWidth = area.right() - kChevronSize - kSpacing - nameLeft;
  painter.setPen(text);
  painter.drawText(QRect(nameLeft, area.top(), nameWidth, area.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(name_, Qt::ElideRight, nameWidth));
}

}  // namespace clikora::ui
