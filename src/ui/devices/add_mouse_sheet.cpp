/*
 * Builds the Add Mouse dialog: a header, a stack showing either an empty-state panel or a list of
 * connected mice, and a footer with Refresh, Cancel and Add. The choice lives in the window
 * state's pendingDeviceID, not in the list. Selecting a row writes that field, and refresh
 * rebuilds every row from the device manager and reselects the one that matches it. A ModelRefresh
 * on the main queue reruns refresh whenever the device manager changes. addMouseRowStatus decides
 * each row's trailing text, its symbol and whether it can be chosen, while canAdd and addChosen
 * both check again that the choice is still available.
 */
#include "ui/devices/add_mouse_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/sheet_parts.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/prominent_button.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kRowIconSize = 18;
constexpr int kRowIconColumn = 28;
constexpr int kStatusSymbolSize = 11;
constexpr int kEmptySymbolSize = 38;
// Each list item carries its device id under this role, so a selection maps back to a mouse.
constexpr int kIdentityRole = Qt::UserRole;

bool isAvailable(const MouseDeviceManager& devices, const std::string& id) {
  // The manager is asked on every call, so the answer follows its current list.
  const auto available = devices.availableDevices();
  return std::any_of(available.begin(), available.end(),
                     [&](const MouseDevice& device) { return device.id == id; });
}

std::optional<std::string> firstAvailable(const MouseDeviceManager& devices) {
  const auto available = devices.availableDevices();
  if (available.empty()) return std::nullopt;
  // The first in the manager's own order.
  return available.front().id;
}

// One mouse: its symbol, the name the system reports over the maker, and the
// status at the trailing edge. The selection's highlight would swallow the accent
// symbol and the grey text, so on the selected row they take the highlight's
// text colour.
class AddMouseRow final : public QWidget {
 public:
  AddMouseRow(const MouseDevice& device, const AddMouseRowStatus& status);
  void setSelected(bool selected);

 private:
  ThemedSymbol* icon_;
  QLabel* product_;
  QLabel* maker_;
  ThemedSymbol* statusSymbol_;
  QLabel* status_;
};

AddMouseRow::AddMouseRow(const MouseDevice& device, const AddMouseRowStatus& status)
    : icon_(new ThemedSymbol("computermouse.fill", kRowIconSize, ThemedSymbol::Tint::accent)),
      product_(new QLabel(deviceText(device.productName))),
      maker_(new QLabel(device.manufacturer ? deviceText(*device.manufacturer)
                                            : QStringLiteral("Unknown manufacturer"))),
      statusSymbol_(
          new ThemedSymbol(status.symbol, kStatusSymbolSize, ThemedSymbol::Tint::secondary)),
      status_(new QLabel(status.text)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(12);
  auto* iconColumn = new QWidget;
  // A fixed-width icon column keeps the names in every row aligned.
  iconColumn->setFixedWidth(kRowIconColumn);
  auto* iconLayout = new QHBoxLayout(iconColumn);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  icon_->setObjectName(QStringLiteral("icon"));
  iconLayout->addWidget(icon_, 0, Qt::AlignCenter);
  layout->addWidget(iconColumn);

  auto* names = new QVBoxLayout;
  names->setSpacing(3);
  product_->setObjectName(QStringLiteral("product"));
  // Plain text, so a name the device reports is shown literally and never read as markup.
  product_->setTextFormat(Qt::PlainText);
  product_->setFont(systemFont(13, QFont::DemiBold));
  names->addWidget(product_);
  maker_->setObjectName(QStringLiteral("manufacturer"));
  maker_->setTextFormat(Qt::PlainText);
  maker_->setFont(textFont(TextStyle::caption));
  names->addWidget(maker_);
  layout->addLayout(names, 1);

  layout->addWidget(statusSymbol_);
  status_->setObjectName(QStringLiteral("status"));
  QFont font = textFont(TextStyle::caption);
  font.setWeight(QFont::Medium);
  status_->setFont(font);
  layout->addWidget(status_);
  // An unchoosable row is drawn disabled; refresh also gives its item no flags.
  setEnabled(status.choosable);
  // Sets the unselected colours at the start; later changes come from showSelection.
  setSelected(false);
}

void AddMouseRow::setSelected(bool selected) {
  using Tint = ThemedSymbol::Tint;
  icon_->setTint(selected ? Tint::highlightedText : Tint::accent);
  statusSymbol_->setTint(selected ? Tint::highlightedText : Tint::secondary);
  product_->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::WindowText);
  for (QLabel* label : {maker_, status_}) {
    if (selected)
      label->setForegroundRole(QPalette::HighlightedText);
    else
      makeSecondary(label);
  }
}

QWidget* makeEmptyState() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("devices.addSheet.empty"));
  auto* stack = new QVBoxLayout(box);
  stack->setSpacing(12);
  stack->addStretch(1);
  stack->addWidget(
      new ThemedSymbol("computermouse", kEmptySymbolSize, ThemedSymbol::Tint::secondary, 0.5), 0,
      Qt::AlignHCenter);
  auto* title = new QLabel(QStringLiteral("No mouse detected"));
  title->setFont(textFont(TextStyle::headline));
  stack->addWidget(title, 0, Qt::AlignHCenter);
  auto* hint = new QLabel(QStringLiteral("Connect or wake the mouse, then refresh the list."));
  hint->setFont(textFont(TextStyle::subheadline));
  makeSecondary(hint);
  stack->addWidget(hint, 0, Qt::AlignHCenter);
  stack->addStretch(1);
  return box;
}

}  // namespace

AddMouseRowStatus addMouseRowStatus(const MouseDevice& device, bool isAdded) {
  // isConnected is an optional bool, so "!= false" holds when it is true or unknown: a mouse that
  // is not added and not known to be away is choosable and shows its connection type.
  if (!isAdded && device.isConnected != false)
    return {deviceText(title(device.connectionType)), iconName(device.connectionType), true};
  // Reached only for an added mouse, since a mouse that is not added and of unknown connection
  // took the branch above.
  if (!device.isConnected) return {QStringLiteral("Checking\u2026"), "ellipsis.circle", false};
  if (*device.isConnected) return {QStringLiteral("Added"), "checkmark.circle.fill", false};
  // A mouse known to be disconnected reads this whether or not it was added.
  return {QStringLiteral("Disconnected"), "xmark.circle", false};
}

AddMouseSheet::AddMouseSheet(ContentView& root, QWidget* parent)
    : QDialog(parent),
      root_(root),
      body_(new QStackedWidget),
      list_(new QListWidget),
      refreshButton_(new QPushButton(
          SymbolRegistry::icon("arrow.clockwise", palette().color(QPalette::ButtonText)),
          QStringLiteral("Refresh"))),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      add_(new ProminentButton(QStringLiteral("Add"))) {
  setObjectName(QStringLiteral("devices.addSheet"));
  setWindowTitle(QStringLiteral("Add Mouse"));
  setFixedSize(sheetWidth, sheetHeight);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(
      sheetHeader(QStringLiteral("Add Mouse"),
                  QStringLiteral("Select a connected USB, 2.4 GHz, or Bluetooth mouse."), 4, 20));
  stack->addWidget(new Divider);

  list_->setObjectName(QStringLiteral("devices.addSheet.list"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  // The empty state is page 0, which refresh picks through widget(0) when no mouse is listed.
  body_->addWidget(makeEmptyState());
  body_->addWidget(list_);
  stack->addWidget(body_, 1);
  stack->addWidget(new Divider);

  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("devices.addSheet.footer"));
  footer->setAutoFillBackground(true);
  footer->setBackgroundRole(QPalette::AlternateBase);
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(20, 12, 20, 12);
  refreshButton_->setObjectName(QStringLiteral("devices.addSheet.refresh"));
  cancel_->setObjectName(QStringLiteral("devices.addSheet.cancel"));
  add_->setObjectName(QStringLiteral("devices.addSheet.add"));
  // Only "Add" answers Return; "Cancel" has no key of its own.
  refreshButton_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  add_->setAutoDefault(false);
  add_->setDefault(true);
  buttons->addWidget(refreshButton_);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(add_);
  stack->addWidget(footer);

  // showSelection repaints first. If the selection becomes empty, the lambda returns before
  // writing, so pendingDeviceID and the Add button's state stay as they were.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    showSelection();
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // Only choosable rows are selectable, so the id written here is always one the user could
    // choose.
    root_.state().pendingDeviceID = selected.front()->data(kIdentityRole).toString().toStdString();
    root_.notifyStateChanged();
    add_->setEnabled(canAdd());
  });
  connect(refreshButton_, &QPushButton::clicked, this, [this] { rescan(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(add_, &QPushButton::clicked, this, [this] { addChosen(); });

  // Each opening starts from a fresh scan and the first mouse that can be added.
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  devices.refresh();
  // Replaces any choice left from an earlier opening, and may be empty when no mouse can be added.
  root_.state().pendingDeviceID = firstAvailable(devices);
  root_.notifyStateChanged();

  // refresh is also called once directly, so the list is filled before the manager reports its
  // first change.
  refresh_ = std::make_unique<ModelRefresh>(root.mainQueue(), [this] { refresh(); });
  refresh_->observe(devices);
  refresh();
}

AddMouseSheet::~AddMouseSheet() = default;

bool AddMouseSheet::canAdd() const {
  const auto& pending = root_.state().pendingDeviceID;
  // Empty when nothing is chosen; a chosen mouse must still be among the available devices.
  return pending && isAvailable(root_.mouseDeviceManager(), *pending);
}

void AddMouseSheet::refresh() {
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  // Rows come from connectedDevices, and managedDeviceIDs marks which of them are already added.
  const auto& listed = devices.connectedDevices.get();
  const auto& managed = devices.managedDeviceIDs.get();
  body_->setCurrentWidget(listed.empty() ? body_->widget(0) : list_);
  {
    // The blocker silences itemSelectionChanged while the list is cleared and rows are reselected,
    // so a rebuild never writes pendingDeviceID or notifies state.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const auto& device : listed) {
      const AddMouseRowStatus status = addMouseRowStatus(device, managed.contains(device.id));
      auto* item = new QListWidgetItem(list_);
      item->setData(kIdentityRole, QString::fromStdString(device.id));
      // With no flags the item can be neither selected nor activated.
      item->setFlags(status.choosable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
      auto* row = new AddMouseRow(device, status);
      // The item takes its row widget's size hint, so the list leaves room for the widget.
      item->setSizeHint(row->sizeHint());
      list_->setItemWidget(item, row);
      // The choice shows where its mouse can still be chosen; it is never moved here.
      if (status.choosable && root_.state().pendingDeviceID == device.id) item->setSelected(true);
    }
  }
  // The selection signal was blocked, so the Add button and the row colours are updated here by
  // hand.
  add_->setEnabled(canAdd());
  showSelection();
}

void AddMouseSheet::showSelection() {
  for (int index = 0; index < list_->count(); ++index) {
    QListWidgetItem* item = list_->item(index);
    // The cast holds because refresh gives every item an AddMouseRow.
    static_cast<AddMouseRow*>(list_->itemWidget(item))->setSelected(item->isSelected());
  }
}

void AddMouseSheet::rescan() {
  MouseDeviceManager& devices = root_.mouseDeviceManager();
  devices.refresh();
  auto& pending = root_.state().pendingDeviceID;
  // A choice that can still be added stays; a gone one moves to the first that can.
  if (pending && !isAvailable(devices, *pending)) {
    // Becomes empty when no mouse can be added, which leaves Add disabled after refresh.
    pending = firstAvailable(devices);
    root_.notifyStateChanged();
  }
  refresh();
}

void AddMouseSheet::addChosen() {
  const auto pending = root_.state().pendingDeviceID;
  // The mouse may have gone or been added since it was chosen.
  if (!pending || !isAvailable(root_.mouseDeviceManager(), *pending)) return;
  // Adds the mouse, makes it the page's selected device, then closes the sheet with an Accepted
  // result.
  root_.mouseDeviceManager().addDevice(*pending);
  root_.setSelectedDeviceID(*pending);
  accept();
}

}  // namespace clikora::ui
