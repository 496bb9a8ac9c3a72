/*
 * Builds the "Menu bar items" row of a device card, its check box popover and the two text helpers
 * they show. Each field's visibility is read from and written straight to the MouseDeviceManager,
 * while whether the popover is open lives in the root view's state as a single device ID. Clicking
 * the summary stores this row's ID and calls refresh, which opens the popover. Every close path
 * goes through closePopover, which hides the popover with signals blocked and clears the ID only
 * if it still names this device.
 */
#include "ui/devices/menu_bar_items_row.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>
#include <cstddef>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/plain_button.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPopoverPadding = 16;
constexpr int kPopoverSpacing = 12;
constexpr int kChevronSize = 11;

}  // namespace

// Walks the fields in kAllMenuBarDeviceInfoFields order, so the text keeps that order whatever
// order the fields were switched on in; with two of four visible, the result is their two titles
// joined by a comma.
QString menuBarInfoSummary(const MouseDeviceManager& devices, const std::string& deviceID) {
  QStringList shown;
  for (const MenuBarDeviceInfoField field : kAllMenuBarDeviceInfoFields)
    if (devices.isMenuBarInfoFieldVisible(field, deviceID)) shown << deviceText(title(field));
  if (shown.isEmpty()) return QStringLiteral("None");
  // When every field is visible, the summary reads "All" instead of the full list.
  if (static_cast<std::size_t>(shown.size()) == kAllMenuBarDeviceInfoFields.size())
    return QStringLiteral("All");
  return shown.join(QStringLiteral(", "));
}

QString menuBarInfoPopoverTitle(const MouseDeviceManager& devices, const std::string& deviceID) {
  switch (devices.menuBarDisplayMode(deviceID)) {
    case MenuBarDeviceDisplayMode::hidden:
      return QStringLiteral("Show device information");
    case MenuBarDeviceDisplayMode::menu:
      return QStringLiteral("Show in device menu");
    case MenuBarDeviceDisplayMode::menuBar:
      return QStringLiteral("Show in menu bar");
  }
  // Reached only for a value outside the three enumerators.
  return QStringLiteral("Show device information");
}

MenuBarItemsPopover::MenuBarItemsPopover(QWidget* parent)
    : QFrame(parent, Qt::Popup), title_(new QLabel) {
  setObjectName(QStringLiteral("devices.card.menuBarItemsPopover"));
  setFrameShape(QFrame::StyledPanel);
  setFixedWidth(fixedWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
  stack->setSpacing(kPopoverSpacing);
  title_->setFont(textFont(TextStyle::headline));
  stack->addWidget(title_);
  // Box i stands for field i of kAllMenuBarDeviceInfoFields; the row's connections and refresh
  // rely on that pairing.
  for (std::size_t index = 0; index < kAllMenuBarDeviceInfoFields.size(); ++index) {
    const MenuBarDeviceInfoField field = kAllMenuBarDeviceInfoFields[index];
    boxes_[index] = new QCheckBox(deviceText(title(field)));
    boxes_[index]->setObjectName(QStringLiteral("devices.card.menuBarItem.") +
                                 deviceText(toString(field)));
    stack->addWidget(boxes_[index]);
  }
}

void MenuBarItemsPopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  // Emitted on any hide, including the popup closing itself; the row hides it with signals
  // blocked, so its own hides do not come back through closePopover.
  Q_EMIT closed();
}

MenuBarItemsRow::MenuBarItemsRow(ContentView& root, std::string deviceID, QWidget* parent)
    : QWidget(parent),
      root_(root),
      deviceID_(std::move(deviceID)),
      summaryButton_(new PlainButton),
      summary_(new QLabel),
      popover_(new MenuBarItemsPopover(this)) {
  setObjectName(QStringLiteral("devices.card.menuBarItems"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 10, 0, 10);
  row->setSpacing(12);
  auto* iconColumn = new QWidget;
  iconColumn->setFixedWidth(22);
  auto* iconLayout = new QHBoxLayout(iconColumn);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  iconLayout->addWidget(new ThemedSymbol("list.bullet.rectangle", 16, ThemedSymbol::Tint::accent),
                        0, Qt::AlignCenter);
  row->addWidget(iconColumn);
  auto* title = new QLabel(QStringLiteral("Menu bar items"));
  QFont titleFont = textFont(TextStyle::subheadline);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  row->addWidget(title);
  row->addStretch(1);

  summaryButton_->setObjectName(QStringLiteral("devices.card.menuBarItemsSummary"));
  auto* label = new QHBoxLayout(summaryButton_);
  label->setContentsMargins(0, 0, 0, 0);
  label->setSpacing(8);
  summary_->setFont(textFont(TextStyle::subheadline));
  summary_->setTextFormat(Qt::PlainText);
  makeSecondary(summary_);
  label->addWidget(summary_);
  label->addWidget(new ThemedSymbol("chevron.right", kChevronSize, ThemedSymbol::Tint::secondary));
  row->addWidget(summaryButton_);

  // Only records the request and redraws; refresh opens the popover, and because the state holds
  // one device ID, this replaces any other row's request.
  connect(summaryButton_, &QAbstractButton::clicked, this, [this] {
    root_.state().menuBarInfoPopoverDeviceID = deviceID_;
    root_.notifyStateChanged();
    refresh();
  });
  for (std::size_t index = 0; index < kAllMenuBarDeviceInfoFields.size(); ++index) {
    const MenuBarDeviceInfoField field = kAllMenuBarDeviceInfoFields[index];
    // clicked fires only on user input, not on setChecked, so refresh never writes through this
    // handler.
    connect(popover_->checkBoxes()[index], &QCheckBox::clicked, this, [this, field](bool on) {
      root_.mouseDeviceManager().setMenuBarInfoFieldVisible(field, on, deviceID_);
    });
  }
  // However the popover closes (a click elsewhere, Escape), it is closed for the window.
  connect(popover_, &MenuBarItemsPopover::closed, this, [this] { closePopover(); });
  refresh();
}

bool MenuBarItemsRow::popoverRequested() const {
  return root_.state().menuBarInfoPopoverDeviceID == deviceID_;
}

void MenuBarItemsRow::refresh() {
  const MouseDeviceManager& devices = root_.mouseDeviceManager();
  summary_->setText(menuBarInfoSummary(devices, deviceID_));
  popover_->titleLabel()->setText(menuBarInfoPopoverTitle(devices, deviceID_));
  for (std::size_t index = 0; index < kAllMenuBarDeviceInfoFields.size(); ++index) {
    QCheckBox* box = popover_->checkBoxes()[index];
    const QSignalBlocker blocker(box);
    box->setChecked(
        devices.isMenuBarInfoFieldVisible(kAllMenuBarDeviceInfoFields[index], deviceID_));
  }
  // The popover opens only while the row itself is visible, so a request stored for a hidden card
  // shows nothing.
  const bool open = popoverRequested() && isVisible();
  if (open && !popover_->isVisible()) {
    // adjustSize settles the popover's size first, because the position below uses its width.
    popover_->adjustSize();
    // Below the summary, its trailing edge under the chevron.
    const QPoint corner = summaryButton_->mapToGlobal(
        QPoint(summaryButton_->width() - popover_->width(), summaryButton_->height() + 4));
    // For a summary button 120 pixels wide, the popover's left edge lands 90 pixels left of the
    // button and 4 pixels below its bottom.
    popover_->move(corner);
    popover_->show();
  } else if (!open && popover_->isVisible()) {
    // Blocked so that closed does not reach closePopover and clear a request that still holds
    // while the row is hidden.
    const QSignalBlocker blocker(popover_);
    popover_->hide();
  }
}

void MenuBarItemsRow::closePopover() {
  if (popover_->isVisible()) {
    const QSignalBlocker blocker(popover_);
    popover_->hide();
  }
  // Clears the state only while it still names this device, so closing here never drops another
  // row's request, and skips the notification when nothing changed.
  if (!popoverRequested()) return;
  root_.state().menuBarInfoPopoverDeviceID.reset();
  root_.notifyStateChanged();
}

void MenuBarItemsRow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // No popover outlives its row.
  closePopover();
}

}  // namespace clikora::ui
