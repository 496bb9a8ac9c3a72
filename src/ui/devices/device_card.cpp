/*
 * Builds, and keeps current, the card for one managed mouse, which it knows only by its identity.
 * The constructor lays out the header, the status picker, the status-menu items row, a placeholder
 * and a connected body (data rows and technical details) inside a settings card. It then has a
 * ModelRefresh rerun refresh() on the main queue whenever the device manager or the root view
 * publishes a change. refresh() looks the mouse up afresh each time and pushes it into the child
 * widgets. User actions write to the manager or to the root's shared state, not to the card, so
 * the next refresh is what shows their effect.
 */
#include "ui/devices/device_card.hpp"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstddef>
#include <optional>
#include <utility>

#include "app/app_state.hpp"
#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_card_header.hpp"
#include "ui/devices/device_data_rows.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/device_sheets.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/devices/menu_bar_items_row.hpp"
#include "ui/devices/technical_details.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/widgets/wheel_guard.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kStatusPickerWidth = 130;
constexpr int kHeaderBottomPadding = 16;
constexpr int kPlaceholderMinimumHeight = 160;

}  // namespace

// The lambdas given to the header and the details section capture this. Both widgets end up inside
// this card's layout, so they are destroyed with it and cannot call back into a dead card.
DeviceCard::DeviceCard(ContentView& root, std::string deviceID, QWidget* parent)
    : QWidget(parent),
      root_(root),
      deviceID_(std::move(deviceID)),
      header_(new DeviceCardHeader([this] { openRenameSheet(); }, [this] { remove(); })),
      statusPicker_(new QComboBox),
      menuBarItemsDivider_(new Divider),
      menuBarItems_(new MenuBarItemsRow(root, deviceID_)),
      placeholder_(
          new QLabel(QStringLiteral("Please connect or activate your mouse to show data."))),
      connectedBody_(new QWidget),
      dataRows_(new DeviceDataRows(root)),
      details_(new TechnicalDetailsSection([this] {
        // The details toggle flips a flag in the root's shared state and announces it, then
        // refreshes at once so this card shows or hides the details without waiting.
        root_.state().showingTechnicalDetails = !root_.state().showingTechnicalDetails;
        root_.notifyStateChanged();
        refresh();
      })) {
  setObjectName(QStringLiteral("devices.card"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* card = new SettingsCard;
  frame->addWidget(card);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(0);

  auto* headerBox = new QWidget;
  auto* headerLayout = new QVBoxLayout(headerBox);
  headerLayout->setContentsMargins(0, 0, 0, kHeaderBottomPadding);
  headerLayout->addWidget(header_);
  stack->addWidget(headerBox);
  stack->addWidget(new Divider);

  statusPicker_->setObjectName(QStringLiteral("devices.card.statusPicker"));
  statusPicker_->setAccessibleName(QStringLiteral("Device status"));
  statusPicker_->setFixedWidth(kStatusPickerWidth);
  // Picker rows follow the order of kAllMenuBarDeviceDisplayModes, and each carries the mode's
  // string as data. chooseDisplayMode and refresh both map an index back to a mode through that
  // same order.
  for (const MenuBarDeviceDisplayMode mode : kAllMenuBarDeviceDisplayModes)
    statusPicker_->addItem(deviceText(title(mode)), deviceText(toString(mode)));
  auto* statusRow = deviceSettingRow(QStringLiteral("Device status"), std::nullopt,
                                     "menubar.rectangle", statusPicker_);
  statusRow->setObjectName(QStringLiteral("devices.card.status"));
  stack->addWidget(statusRow);
  stack->addWidget(menuBarItemsDivider_);
  stack->addWidget(menuBarItems_);
  stack->addWidget(new Divider);

  placeholder_->setObjectName(QStringLiteral("devices.card.disconnected"));
  placeholder_->setFont(textFont(TextStyle::subheadline));
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setWordWrap(true);
  placeholder_->setMinimumHeight(kPlaceholderMinimumHeight);
  makeSecondary(placeholder_);
  stack->addWidget(placeholder_);

  auto* body = new QVBoxLayout(connectedBody_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(dataRows_);
  body->addWidget(new Divider);
  body->addWidget(details_);
  stack->addWidget(connectedBody_);

  guardWheel(statusPicker_);
  // activated fires only when the user picks a row. It does not fire when refresh sets the index,
  // so redrawing the card never writes a mode back to the manager.
  connect(statusPicker_, &QComboBox::activated, this,
          [this](int index) { chooseDisplayMode(index); });

  // Held by unique_ptr so it is destroyed with the card. It observes both the manager (the mouse's
  // record) and the root (view state such as the details flag).
  refresh_ = std::make_unique<ModelRefresh>(root.mainQueue(), [this] { refresh(); });
  refresh_->observe(root.mouseDeviceManager());
  refresh_->observe(root);
  // Nothing has been published yet, so the card fills itself once here.
  refresh();
}

DeviceCard::~DeviceCard() = default;

void DeviceCard::refresh() {
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  const auto device = connectedDevice(devices, deviceID_);
  // A mouse that left the list is about to leave the page with this card.
  if (!device) return;

  header_->showDevice(*device, deviceText(devices.displayName(*device)));

  const MenuBarDeviceDisplayMode mode = devices.menuBarDisplayMode(deviceID_);
  // Selects the row whose mode equals the manager's, with signals blocked. If the mode is not in
  // the list, the picker keeps its previous row.
  for (std::size_t index = 0; index < kAllMenuBarDeviceDisplayModes.size(); ++index) {
    if (kAllMenuBarDeviceDisplayModes[index] != mode) continue;
    const QSignalBlocker blocker(statusPicker_);
    statusPicker_->setCurrentIndex(static_cast<int>(index));
  }
  // For example, hidden hides both the rule and the items row and skips their refresh; any other
  // mode shows them and refreshes the row.
  const bool showsMenuBarItems = mode != MenuBarDeviceDisplayMode::hidden;
  menuBarItemsDivider_->setVisible(showsMenuBarItems);
  menuBarItems_->setVisible(showsMenuBarItems);
  if (showsMenuBarItems) menuBarItems_->refresh();

  // isConnected is an optional bool, and only an explicit false counts as away. While it is
  // unknown the data body still shows, just as it does when the mouse is connected.
  const bool away = device->isConnected == false;
  placeholder_->setVisible(away);
  connectedBody_->setVisible(!away);
  if (!away) {
    dataRows_->showDevice(*device);
    details_->showDevice(*device, root_.state().showingTechnicalDetails);
  }
}

// Rejects indexes outside the mode list, such as -1. The picker itself is brought back in line by
// the refresh that follows the manager's change.
void DeviceCard::chooseDisplayMode(int index) {
  if (index < 0 || index >= static_cast<int>(kAllMenuBarDeviceDisplayModes.size())) return;
  const MenuBarDeviceDisplayMode mode =
      kAllMenuBarDeviceDisplayModes[static_cast<std::size_t>(index)];
  root_.mouseDeviceManager().setMenuBarDisplayMode(mode, deviceID_);
  // Showing a mouse in the status menu needs the status item; hiding it leaves
  // the item as it is.
  if (mode != MenuBarDeviceDisplayMode::hidden) root_.appState().showMenuBarIcon = true;
}

// Opens the rename sheet only while the mouse is still in the manager's list; otherwise the menu
// action does nothing.
void DeviceCard::openRenameSheet() {
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  if (const auto device = connectedDevice(devices, deviceID_))
    openRenameDeviceSheet(root_, *device);
}

// After removal, a selection that still pointed at this mouse is cleared, so the root never keeps
// the identity of a mouse that is gone.
void DeviceCard::remove() {
  root_.mouseDeviceManager().removeDevice(deviceID_);
  if (root_.selectedDeviceID() == deviceID_) root_.setSelectedDeviceID(std::nullopt);
}

}  // namespace clikora::ui
