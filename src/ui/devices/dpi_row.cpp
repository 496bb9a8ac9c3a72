#include <QVBoxLayout>
#include <optional>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/dpi_control.hpp"
#include "ui/devices/hardware_control_slots.hpp"

namespace clikora::ui {

namespace {

// The "DPI" row: the accepted range under the title, and the control, made for
// the card's mouse when the card first shows it.
class DPIRow final : public DeviceCardPart {
 public:
  explicit DPIRow(ContentView& root) : root_(root), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
  }

  void showDevice(const MouseDevice& device) override {
    if (row_ == nullptr) {
      row_ = deviceSettingRow(QStringLiteral("DPI"), {}, "scope", new DpiControl(root_, device.id));
      layout_->addWidget(row_);
    }
    const auto range = dpiRangeText(device);
    row_->setSubtitle(range ? std::optional(QString::fromStdString(*range)) : std::nullopt);
  }

 private:
  ContentView& root_;
  QVBoxLayout* layout_;
  DeviceSettingRow* row_ = nullptr;
};

}  // namespace

DeviceCardPart* makeDPIRow(ContentView& root) {
  return new DPIRow(root);
}

}  // namespace clikora::ui
