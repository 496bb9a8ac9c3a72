/*
 * Builds the lighting part of a mouse's card: a summary label with a chevron that toggles the
 * mouse's expansion, and a column of per-zone editors shown while it is expanded. Expansion lives
 * in the root view's state as a set of device identities. The chevron writes that set and
 * announces the change, and both widgets read it back in their refresh. That refresh also runs on
 * each change the device manager or the root view announces. Editors send their edits straight to
 * the manager, while the summary reads only the manager's published zones.
 */
#include "ui/devices/lighting_controls.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/devices/lighting_zone_editor.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kChevronSide = 22;
constexpr int kChevronSymbolSize = 11;
// These set the space between editors, and the space above and below the column while it holds any
// editor.
constexpr int kEditorSpacing = 8;
constexpr int kEditorsTop = 4;
constexpr int kEditorsBottom = 6;

bool isExpanded(const ContentView& root, const std::string& deviceID) {
  return root.state().expandedLightingDeviceIDs.contains(deviceID);
}

}  // namespace

// For example, three zones sharing one effect give that effect's title, while three zones with two
// different effects give "3 zones".
std::string lightingSummaryText(const std::vector<MouseLightingZone>& zones) {
  if (zones.empty()) return "None";
  const MouseLightingEffect first = zones.front().effect;
  const bool allAlike = std::all_of(zones.begin(), zones.end(),
                                    [first](const auto& zone) { return zone.effect == first; });
  if (allAlike) return std::string(title(first));
  return std::to_string(zones.size()) + " zones";
}

ChevronButton::ChevronButton(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(kChevronSide, kChevronSide);
  setCursor(Qt::PointingHandCursor);
  setExpanded(false);
}

void ChevronButton::setExpanded(bool expanded) {
  expanded_ = expanded;
  setAccessibleName(expanded ? QStringLiteral("Collapse lighting controls")
                             : QStringLiteral("Expand lighting controls"));
  setToolTip(accessibleName());
  update();
}

const char* ChevronButton::symbol() const {
  return expanded_ ? "chevron.down" : "chevron.right";
}

void ChevronButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF symbolRect(0, 0, kChevronSymbolSize, kChevronSymbolSize);
  symbolRect.moveCenter(QRectF(rect()).center());
  const QColor color = secondaryTextColor(palette());
  // The symbol is centred at a fixed size in the square button and darkens while pressed.
  SymbolRegistry::paint(painter, symbolRect, symbol(), isDown() ? color.darker(130) : color);
}

LightingSummaryControl::LightingSummaryControl(ContentView& root, std::string deviceID,
                                               QWidget* parent)
    : QWidget(parent),
      root_(root),
      deviceID_(std::move(deviceID)),
      summary_(new QLabel),
      chevron_(new ChevronButton) {
  setObjectName(QStringLiteral("devices.card.lightingControl"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  summary_->setObjectName(QStringLiteral("devices.card.lightingSummary"));
  summary_->setFont(textFont(TextStyle::subheadline));
  makeSecondary(summary_);
  row->addWidget(summary_);
  chevron_->setObjectName(QStringLiteral("devices.card.lightingChevron"));
  row->addWidget(chevron_);
  connect(chevron_, &QAbstractButton::clicked, this, [this] {
    auto& expanded = root_.state().expandedLightingDeviceIDs;
    // erase returns how many identities it removed, so an absent identity is inserted instead:
    // each click flips the mouse's expansion. The announcement lets the editors follow, and the
    // direct refresh turns the chevron at once.
    if (!expanded.erase(deviceID_)) expanded.insert(deviceID_);
    root_.notifyStateChanged();
    refresh();
  });

  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.mouseDeviceManager());
  refresh_->observe(root_);
  refresh();
}

LightingSummaryControl::~LightingSummaryControl() = default;

void LightingSummaryControl::refresh() {
  // The summary follows the mouse's published zones, never the editors.
  if (const auto device = connectedDevice(root_.mouseDeviceManager(), deviceID_))
    summary_->setText(QString::fromStdString(lightingSummaryText(device->lightingZones)));
  // The chevron follows the expansion even when the mouse has left the list; the summary then
  // keeps its last text.
  chevron_->setExpanded(isExpanded(root_, deviceID_));
}

LightingZoneEditors::LightingZoneEditors(ContentView& root, std::string deviceID, QWidget* parent)
    : QWidget(parent), root_(root), deviceID_(std::move(deviceID)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("devices.card.lightingZoneEditors"));
  column_->setSpacing(kEditorSpacing);
  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.mouseDeviceManager());
  refresh_->observe(root_);
  refresh();
}

LightingZoneEditors::~LightingZoneEditors() = default;

// Collects the editors in their column order, skipping layout items that hold no editor widget.
std::vector<MouseLightingZoneEditor*> LightingZoneEditors::editors() const {
  std::vector<MouseLightingZoneEditor*> open;
  for (int index = 0; index < column_->count(); ++index)
    if (auto* editor = qobject_cast<MouseLightingZoneEditor*>(column_->itemAt(index)->widget()))
      open.push_back(editor);
  return open;
}

void LightingZoneEditors::refresh() {
  const auto device = connectedDevice(root_.mouseDeviceManager(), deviceID_);
  // A mouse that leaves the list keeps its editors until its card goes.
  if (!device) return;
  std::vector<MouseLightingZone> shown;
  // While collapsed no zones are shown, so the loops below remove every editor.
  if (isExpanded(root_, deviceID_)) shown = device->lightingZones;

  std::set<std::int64_t> listed;
  std::vector<MouseLightingZoneEditor*> order;
  for (const MouseLightingZone& zone : shown) {
    if (!listed.insert(zone.id).second) continue;  // one editor per zone identity
    auto found = editorsByZone_.find(zone.id);
    if (found == editorsByZone_.end()) {
      auto apply = [this](const MouseLightingZone& edited) {
        root_.mouseDeviceManager().setLighting(edited, deviceID_);
      };
      // A new editor starts from the zone. An existing one is given the new record through
      // setZone, so the same widget lives on across refreshes.
      found = editorsByZone_.emplace(zone.id, new MouseLightingZoneEditor(zone, apply, this)).first;
    } else {
      found->second->setZone(zone);
    }
    order.push_back(found->second);
  }
  // Closing, or a zone the mouse no longer lists, discards the editor and its state.
  for (auto entry = editorsByZone_.begin(); entry != editorsByZone_.end();) {
    if (listed.contains(entry->first)) {
      ++entry;
      continue;
    }
    column_->removeWidget(entry->second);
    // Each editor is taken out of the layout before it is deleted, and erase hands back the next
    // entry so the walk goes on.
    delete entry->second;
    entry = editorsByZone_.erase(entry);
  }
  // Moves each editor to its index in the mouse's zone order. With zones listed B, A and the
  // column holding A, B, B sits at 1 rather than 0, so it is reinserted at 0, and A then sits at
  // 1. New editors are not yet in the column; they read as -1 and are inserted here.
  for (std::size_t index = 0; index < order.size(); ++index) {
    if (column_->indexOf(order[index]) != static_cast<int>(index)) {
      column_->removeWidget(order[index]);
      column_->insertWidget(static_cast<int>(index), order[index]);
    }
  }
  // Closed, the block takes no room; it is never hidden, so that a block made
  // while its mouse is open does not show as a window before it has a parent.
  column_->setContentsMargins(0, order.empty() ? 0 : kEditorsTop, 0,
                              order.empty() ? 0 : kEditorsBottom);
}

}  // namespace clikora::ui
