// Stand-in until the DPI control is built: the row with the current resolution,
// read only.
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"

namespace clikora::ui {

namespace {

class DPIRow final : public DeviceCardPart {
 public:
  DPIRow()
      : value_(deviceSettingValue({})),
        row_(deviceSettingRow(QStringLiteral("DPI"), {}, "scope", value_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);
  }

  void showDevice(const MouseDevice& device) override {
    value_->setText(device.dpi ? QString::number(*device.dpi) : QStringLiteral("Not reported"));
    std::optional<QString> range;
    if (!device.dpiOptions.empty()) {
      const auto [low, high] =
          std::minmax_element(device.dpiOptions.begin(), device.dpiOptions.end());
      range = QStringLiteral("%1\u2013%2 DPI").arg(*low).arg(*high);
    }
    row_->setSubtitle(range);
  }

 private:
  QLabel* value_;
  DeviceSettingRow* row_;
};

}  // namespace

DeviceCardPart* makeDPIRow(ContentView& /*root*/) {
  return new DPIRow;
}

}  // namespace clikora::ui
