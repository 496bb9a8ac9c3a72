#include "ui/devices/polling_rate_control.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kPickerWidth = 110;

QString hertz(std::int64_t rate) {
  return QStringLiteral("%1 Hz").arg(rate);
}

std::int64_t rateSelection(const MouseDevice& device) {
  return device.pollingRateHz.value_or(kUnsetPollingRateSelection);
}

}  // namespace

std::vector<PickerEntry> pollingRatePickerEntries(const MouseDevice& device,
                                                  const std::vector<std::int64_t>& rates) {
  std::vector<PickerEntry> entries;
  if (!device.pollingRateHz) {
    entries.push_back(
        PickerEntry::item(QStringLiteral("Set rate\u2026"), kUnsetPollingRateSelection));
    entries.push_back(PickerEntry::separator());
  }
  for (const std::int64_t rate : rates) entries.push_back(PickerEntry::item(hertz(rate), rate));
  return entries;
}

PollingRateControl::PollingRateControl(ContentView& root, std::string deviceID, QWidget* parent)
    : QWidget(parent),
      manager_(root.mouseDeviceManager()),
      deviceID_(std::move(deviceID)),
      value_(deviceSettingValue({})),
      picker_(new IntegerPicker) {
  setObjectName(QStringLiteral("devices.card.pollingRateControl"));
  value_->setObjectName(QStringLiteral("devices.card.pollingRateValue"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(value_);
  picker_->setObjectName(QStringLiteral("devices.card.pollingRatePicker"));
  picker_->setFixedWidth(kPickerWidth);
  layout->addWidget(picker_);
  connect(picker_, &IntegerPicker::tagChosen, this, [this](qint64 tag) { choose(tag); });

  refresh_ = std::make_unique<ModelRefresh>(root.mainQueue(), [this] { refresh(); });
  refresh_->observe(manager_);
  refresh();
}

PollingRateControl::~PollingRateControl() = default;

void PollingRateControl::refresh() {
  if (auto device = connectedDevice(manager_, deviceID_)) device_ = *device;
  if (!device_) return;
  const bool changeable = device_->canChangePollingRate;
  value_->setVisible(!changeable);
  picker_->setVisible(changeable);
  if (!changeable) {
    value_->setText(device_->pollingRateHz ? hertz(*device_->pollingRateHz) : notReportedText());
    return;
  }
  picker_->setEntries(pollingRatePickerEntries(*device_, manager_.pollingRateOptions(*device_)));
  picker_->showTag(rateSelection(*device_));
}

void PollingRateControl::choose(std::int64_t tag) {
  if (!device_) return;
  // The picker shows the mouse's rate, not the request.
  picker_->showTag(rateSelection(*device_));
  if (tag == kUnsetPollingRateSelection) return;
  manager_.setPollingRate(tag, deviceID_);
}

}  // namespace clikora::ui
