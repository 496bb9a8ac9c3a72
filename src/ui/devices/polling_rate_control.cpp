/*
 * Supplies the polling-rate hooks of a hardware picker: whether the mouse offers choices, its
 * read-only text, the picker entries built from the device manager's offered rates, the tag to
 * select, and the write of a chosen rate. The placeholder entry exists only while the mouse
 * reports no rate. choose() filters out the placeholder's tag, so picking it sends nothing to the
 * device.
 */
#include "ui/devices/polling_rate_control.hpp"

#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPickerWidth = 110;

QString hertz(std::int64_t rate) {
  return QStringLiteral("%1 Hz").arg(rate);
}

}  // namespace

std::vector<PickerEntry> pollingRatePickerEntries(const MouseDevice& device,
                                                  const std::vector<std::int64_t>& rates) {
  std::vector<PickerEntry> entries;
  // shownTag() returns the placeholder's tag only in this case, so the placeholder and separator
  // are added exactly then. For example, rates {500, 1000} give the placeholder, a separator, "500
  // Hz" and "1000 Hz".
  if (!device.pollingRateHz) {
    entries.push_back(
        PickerEntry::item(QStringLiteral("Set rate\u2026"), kUnsetPollingRateSelection));
    entries.push_back(PickerEntry::separator());
  }
  for (const std::int64_t rate : rates) entries.push_back(PickerEntry::item(hertz(rate), rate));
  return entries;
}

PollingRateControl::PollingRateControl(ContentView& root, std::string deviceID, QWidget* parent)
    : HardwarePickerControl(root, std::move(deviceID), QStringLiteral("pollingRate"), kPickerWidth,
                            parent) {
  follow();
}

bool PollingRateControl::offersChoices(const MouseDevice& device) const {
  return device.canChangePollingRate;
}

QString PollingRateControl::readOnlyText(const MouseDevice& device) const {
  return device.pollingRateHz ? hertz(*device.pollingRateHz) : notReportedText();
}

std::vector<PickerEntry> PollingRateControl::pickerEntries(const MouseDevice& device) const {
  return pollingRatePickerEntries(device, root().mouseDeviceManager().pollingRateOptions(device));
}

std::int64_t PollingRateControl::shownTag(const MouseDevice& device) const {
  return device.pollingRateHz.value_or(kUnsetPollingRateSelection);
}

void PollingRateControl::choose(const MouseDevice& /*device*/, std::int64_t tag) {
  if (tag != kUnsetPollingRateSelection)
    root().mouseDeviceManager().setPollingRate(tag, deviceID());
}

}  // namespace clikora::ui
