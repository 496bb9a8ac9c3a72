/*
 * Works out what a mouse's DPI picker offers and acts on its choices. The free functions turn a
 * mouse record into the range subtitle, the preset list, the picker entries and the shown tag.
 * DpiControl plugs them into HardwarePickerControl's hooks and calls follow() once those hooks can
 * run. A chosen resolution is sent to the device manager. The placeholder does nothing, and the
 * custom entry starts the custom DPI flow.
 */
#include "ui/devices/dpi_control.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "ui/devices/custom_dpi_sheet.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPickerWidth = 120;
// Beyond this many resolutions a list is cut down to the usual stages.
constexpr std::size_t kFullListLimit = 20;
// A usual stage is kept only if the mouse lists it. For example, 30 values from 100 to 3000 in
// steps of 100 yield 400, 800 and 1600.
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
  // The empty case returned above, so both iterators point at elements. For example, {800, 400,
  // 1600} gives "400–1600 DPI".
  const auto [low, high] = std::minmax_element(device.dpiOptions.begin(), device.dpiOptions.end());
  return std::to_string(*low) + "\u2013" + std::to_string(*high) + " DPI";
}

std::vector<std::int64_t> dpiPresetOptions(const MouseDevice& device) {
  if (device.dpiOptions.size() <= kFullListLimit) return device.dpiOptions;
  std::vector<std::int64_t> presets;
  for (const std::int64_t stage : kUsualStages)
    if (lists(device.dpiOptions, stage)) presets.push_back(stage);
  // The current resolution joins a cut list only when the mouse lists it and no usual stage
  // already holds it. Sorting then places it: 1200 among 400, 800 and 1600 ends up third.
  if (hasListedDPI(device) && !lists(presets, *device.dpi)) presets.push_back(*device.dpi);
  std::sort(presets.begin(), presets.end());
  return presets;
}

std::vector<PickerEntry> dpiPickerEntries(const MouseDevice& device) {
  std::vector<PickerEntry> entries;
  // The placeholder heads the list exactly when dpiSelection returns it, so the picker has an item
  // for whatever tag it is told to show.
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
    : HardwarePickerControl(root, std::move(deviceID), QStringLiteral("dpi"), kPickerWidth,
                            parent) {
  follow();
}

bool DpiControl::offersChoices(const MouseDevice& device) const {
  return !device.dpiOptions.empty();
}

QString DpiControl::readOnlyText(const MouseDevice& device) const {
  return device.dpi ? QString::number(*device.dpi) : notReportedText();
}

std::vector<PickerEntry> DpiControl::pickerEntries(const MouseDevice& device) const {
  return dpiPickerEntries(device);
}

std::int64_t DpiControl::shownTag(const MouseDevice& device) const {
  return dpiSelection(device);
}

void DpiControl::choose(const MouseDevice& device, std::int64_t tag) {
  // The placeholder stands for no value, so choosing it sends nothing.
  if (tag == kUnsetDPISelection) return;
  if (tag == kCustomDPISelection) {
    beginCustomDPI(root(), device);
    return;
  }
  root().mouseDeviceManager().setDPI(tag, deviceID());
}

}  // namespace clikora::ui
