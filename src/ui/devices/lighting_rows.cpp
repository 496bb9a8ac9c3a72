#include <QVBoxLayout>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"
#include "ui/devices/lighting_controls.hpp"

namespace clikora::ui {

namespace {

// The "Lighting" row with its summary and chevron, and the zone editors under it,
// made for the card's mouse when the card first shows it.
class LightingRows final : public DeviceCardPart {
 public:
  explicit LightingRows(ContentView& root) : root_(root), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
  }

  void showDevice(const MouseDevice& device) override {
    if (made_) return;
    made_ = true;
    layout_->addWidget(deviceSettingRow(QStringLiteral("Lighting"), {}, "lightbulb.led.fill",
                                        new LightingSummaryControl(root_, device.id)));
    layout_->addWidget(new LightingZoneEditors(root_, device.id));
  }

 private:
  ContentView& root_;
  QVBoxLayout* layout_;
  bool made_ = false;
};

}  // namespace

DeviceCardPart* makeLightingRows(ContentView& root) {
  return new LightingRows(root);
}

}  // namespace clikora::ui
