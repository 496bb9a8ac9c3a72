// Stand-in until the polling-rate control is built: the row with the current
// rate, read only.
#include <QVBoxLayout>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"

namespace clikora::ui {

namespace {

class PollingRateRow final : public DeviceCardPart {
 public:
  PollingRateRow() : value_(deviceSettingValue({})) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        deviceSettingRow(QStringLiteral("Polling rate"), {}, "waveform.path.ecg", value_));
  }

  void showDevice(const MouseDevice& device) override {
    value_->setText(device.pollingRateHz ? QStringLiteral("%1 Hz").arg(*device.pollingRateHz)
                                         : QStringLiteral("Not reported"));
  }

 private:
  QLabel* value_;
};

}  // namespace

DeviceCardPart* makePollingRateRow(ContentView& /*root*/) {
  return new PollingRateRow;
}

}  // namespace clikora::ui
