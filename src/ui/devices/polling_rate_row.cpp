#include <QVBoxLayout>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"
#include "ui/devices/polling_rate_control.hpp"

namespace clikora::ui {

namespace {

// The "Polling rate" row, its control made for the card's mouse when the card
// first shows it.
class PollingRateRow final : public DeviceCardPart {
 public:
  explicit PollingRateRow(ContentView& root) : root_(root), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
  }

  void showDevice(const MouseDevice& device) override {
    if (made_) return;
    made_ = true;
    layout_->addWidget(deviceSettingRow(QStringLiteral("Polling rate"), {}, "waveform.path.ecg",
                                        new PollingRateControl(root_, device.id)));
  }

 private:
  ContentView& root_;
  QVBoxLayout* layout_;
  bool made_ = false;
};

}  // namespace

DeviceCardPart* makePollingRateRow(ContentView& root) {
  return new PollingRateRow(root);
}

}  // namespace clikora::ui
