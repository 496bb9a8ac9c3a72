#include "ui/devices/dpi_control.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <array>
#include <utility>

#include "ui/devices/custom_dpi_sheet.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPickerWidth = 120;
// Beyond this many resolutions a list is cut down to the usual stages.
constexpr std::size_t kFullListLimit = 20;
constexpr std::array<std::int64_t, 4> kUsualStages = {400, 800, 1600, 3200};

bool lists(const std::vector<std::int64_t>& values, std::int64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool hasListedDPI(const MouseDevice& device) {
  return device.dpi && lists(device.dpiOptions, *device.dpi);
}

}  // namespace

std::optional<std::string> dpiRangeText(const MouseDevice& device) {
  if (device.dpiOptions.empty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(device.dpiOptions.begin(), device.dpiOptions.end());
  return std::to_string(*low) + "\u2013" + std::to_string(*high) + " DPI";
}

std::vector<std::int64_t> dpiPresetOptions(const MouseDevice& device) {
  if (device.dpiOptions.size() <= kFullListLimit) return device.dpiOptions;
  std::vector<std::int64_t> presets;
  for (const std::int64_t stage : kUsualStages)
    if (lists(device.dpiOptions, stage)) presets.push_back(stage);
  if (hasListedDPI(device) && !lists(presets, *device.dpi)) presets.push_back(*device.dpi);
  std::sort(presets.begin(), presets.end());
  return presets;
}

std::vector<PickerEntry> dpiPickerEntries(const MouseDevice& device) {
  std::vector<PickerEntry> entries;
  if (!hasListedDPI(device)) {
    entries.push_back(PickerEntry::item(QStringLiteral("Set DPI\u2026"), kUnsetDPISelection));
    entries.push_back(PickerEntry::separator());
  }
  for (const std::int64_t value : dpiPresetOptions(device))
    entries.push_back(PickerEntry::item(QStringLiteral("%1 DPI").arg(value), value));
  entries.push_back(PickerEntry::separator());
  entries.push_back(PickerEntry::item(QStringLiteral("Custom\u2026"), kCustomDPISelection));
  return entries;
}

std::int64_t dpiSelection(const MouseDevice& device) {
  return hasListedDPI(device) ? *device.dpi : kUnsetDPISelection;
}

DpiControl::DpiControl(ContentView& root, std::string deviceID, QWidget* parent)
    : QWidget(parent),
      root_(root),
      deviceID_(std::move(deviceID)),
      value_(deviceSettingValue({})),
      picker_(new IntegerPicker) {
  setObjectName(QStringLiteral("devices.card.dpiControl"));
  value_->setObjectName(QStringLiteral("devices.card.dpiValue"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(value_);
  picker_->setObjectName(QStringLiteral("devices.card.dpiPicker"));
  picker_->setFixedWidth(kPickerWidth);
  layout->addWidget(picker_);
  connect(picker_, &IntegerPicker::tagChosen, this, [this](qint64 tag) { choose(tag); });

  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.mouseDeviceManager());
  refresh();
}

DpiControl::~DpiControl() = default;

void DpiControl::refresh() {
  // A mouse that leaves the list keeps its last facts until its card goes.
  if (auto device = connectedDevice(root_.mouseDeviceManager(), deviceID_)) device_ = *device;
  if (!device_) return;
  const bool offersChoices = !device_->dpiOptions.empty();
  value_->setVisible(!offersChoices);
  picker_->setVisible(offersChoices);
  if (!offersChoices) {
    value_->setText(device_->dpi ? QString::number(*device_->dpi) : notReportedText());
    return;
  }
  picker_->setEntries(dpiPickerEntries(*device_));
  picker_->showTag(dpiSelection(*device_));
}

void DpiControl::choose(std::int64_t tag) {
  if (!device_) return;
  // The picker shows the mouse's resolution, not the request.
  picker_->showTag(dpiSelection(*device_));
  if (tag == kUnsetDPISelection) return;
  if (tag == kCustomDPISelection) {
    beginCustomDPI(root_, *device_);
    return;
  }
  root_.mouseDeviceManager().setDPI(tag, deviceID_);
}

}  // namespace clikora::ui
