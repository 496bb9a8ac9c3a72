// Stand-in until the lighting controls are built: the row with the zones'
// effects, read only.
#include <QVBoxLayout>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

class LightingRows final : public DeviceCardPart {
 public:
  LightingRows() : summary_(new QLabel) {
    summary_->setFont(textFont(TextStyle::subheadline));
    makeSecondary(summary_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        deviceSettingRow(QStringLiteral("Lighting"), {}, "lightbulb.led.fill", summary_));
  }

  void showDevice(const MouseDevice& device) override {
    QStringList effects;
    for (const auto& zone : device.lightingZones) effects << deviceText(title(zone.effect));
    summary_->setText(effects.join(QStringLiteral(", ")));
  }

 private:
  QLabel* summary_;
};

}  // namespace

DeviceCardPart* makeLightingRows(ContentView& /*root*/) {
  return new LightingRows;
}

}  // namespace clikora::ui
