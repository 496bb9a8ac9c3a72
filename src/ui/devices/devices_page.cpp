// The Devices page: the chooser and "+" in its header, and below it the card of
// the shown mouse, or an invitation to add one.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_card.hpp"
#include "ui/devices/device_chooser.hpp"
#include "ui/devices/device_sheets.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/prominent_button.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

namespace {

// The empty state is at least this tall, so its content, centred between two stretches, has room
// above and below.
constexpr int kEmptyStateMinimumHeight = 240;
constexpr int kEmptyStateSymbolSize = 40;

// "+" beside the chooser, which shows only while there is a choice.
class DevicesHeaderActions final : public QWidget {
 public:
  explicit DevicesHeaderActions(ContentView& root)
      : chooser_(new DeviceChooser(root)),
        refresh_(root.mainQueue(), [this] { refresh(); }),
        root_(root) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(chooser_);
    auto* add = new ProminentButton({}, "plus");
    add->setObjectName(QStringLiteral("devices.add"));
    add->setToolTip(QStringLiteral("Add Mouse"));
    add->setAccessibleName(QStringLiteral("Add Mouse"));
    connect(add, &QPushButton::clicked, this, [this] { openAddDeviceSheet(root_); });
    row->addWidget(add);
    // The actions follow both the device manager and the root view, so the chooser is redone when
    // either announces a change; the direct call shows the current state at once.
    refresh_.observe(root.mouseDeviceManager());
    refresh_.observe(root);
    refresh();
  }

 private:
  void refresh() {
    // The chooser shows only with two or more managed mice: one mouse hides it, two show it. It is
    // refreshed even while hidden, so it is current when it appears.
    chooser_->setVisible(root_.mouseDeviceManager().managedDevices().size() >= 2);
    chooser_->refresh();
  }

  DeviceChooser* chooser_;
  ModelRefresh refresh_;
  ContentView& root_;
};

SettingsCard* makeEmptyState(ContentView& root) {
  auto* card = new SettingsCard;
  card->setObjectName(QStringLiteral("devices.empty"));
  card->setMinimumHeight(kEmptyStateMinimumHeight);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(12);
  stack->addStretch(1);
  stack->addWidget(
      new ThemedSymbol("computermouse", kEmptyStateSymbolSize, ThemedSymbol::Tint::secondary, 0.5),
      0, Qt::AlignHCenter);
  auto* text = new QLabel(QStringLiteral("No connected mouse added"));
  text->setFont(textFont(TextStyle::headline));
  stack->addWidget(text, 0, Qt::AlignHCenter);
  auto* add = new ProminentButton(QStringLiteral("Add Mouse"));
  add->setObjectName(QStringLiteral("devices.empty.add"));
  // The root view is captured by reference and must outlive the card.
  QObject::connect(add, &QPushButton::clicked, card, [&root] { openAddDeviceSheet(root); });
  stack->addWidget(add, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  return card;
}

// The page's body: the card of the shown mouse, built anew whenever the page
// turns to another mouse, or the empty state.
class DevicesPageBody final : public QWidget {
 public:
  explicit DevicesPageBody(ContentView& root)
      : root_(root),
        empty_(makeEmptyState(root)),
        refresh_(root.mainQueue(), [this] { refresh(); }) {
    setObjectName(QStringLiteral("devices.body"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(empty_);
    refresh_.observe(root.mouseDeviceManager());
    refresh_.observe(root);
    refresh();
  }

 private:
  void refresh() {
    const auto shown = root_.selectedDevice();
    empty_->setVisible(!shown);
    // A card belongs to one mouse. It is thrown away when nothing is shown or the shown mouse has
    // another identity, and a fresh one is built below, so a card never switches mice in place.
    if (card_ && (!shown || card_->deviceID() != shown->id)) {
      // Hidden first, so what it has open closes with it.
      card_->hide();
      // Deletion waits for the event loop. card_ is cleared at once so the step below builds the
      // new card without waiting for the old one to go.
      card_->deleteLater();
      card_ = nullptr;
    }
    if (shown && !card_) {
      card_ = new DeviceCard(root_, shown->id);
      layout_->addWidget(card_);
    }
  }

  ContentView& root_;
  SettingsCard* empty_;
  // It is a QPointer, so a card deleted elsewhere reads as null rather than dangling, and the next
  // refresh builds a new one.
  QPointer<DeviceCard> card_;
  QVBoxLayout* layout_ = nullptr;
  // It is declared last, so it is destroyed before the other members.
  ModelRefresh refresh_;
};

}  // namespace

QWidget* makeDevicesHeaderActions(ContentView& root) {
  auto* actions = new DevicesHeaderActions(root);
  actions->setObjectName(QStringLiteral("devices.headerActions"));
  return actions;
}

// The page gets one body, which switches itself between the empty state and the shown mouse's
// card.
void fillDevicesPage(ContentView& root, PageFrame& page) {
  page.addWidget(new DevicesPageBody(root));
}

}  // namespace clikora::ui
