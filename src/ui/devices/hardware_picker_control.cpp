/*
 * Builds the shared trailing control of a hardware row: a read-only label and an IntegerPicker,
 * with one of them visible at a time. follow() starts watching the device manager. Each refresh
 * looks the mouse up again and keeps its last record if the mouse has gone. The subclass hooks
 * then choose between label and picker and give the entries and the shown tag. A user's choice
 * first resets the picker to the reported value, then goes to the subclass.
 */
#include "ui/devices/hardware_picker_control.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <utility>

#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

HardwarePickerControl::HardwarePickerControl(ContentView& root, std::string deviceID,
                                             const QString& name, int pickerWidth, QWidget* parent)
    : QWidget(parent),
      root_(root),
      deviceID_(std::move(deviceID)),
      value_(deviceSettingValue({})),
      picker_(new IntegerPicker) {
  const QString prefix = QStringLiteral("devices.card.") + name;
  setObjectName(prefix + QStringLiteral("Control"));
  value_->setObjectName(prefix + QStringLiteral("Value"));
  picker_->setObjectName(prefix + QStringLiteral("Picker"));
  picker_->setFixedWidth(pickerWidth);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(value_);
  layout->addWidget(picker_);
  connect(picker_, &IntegerPicker::tagChosen, this, [this](qint64 tag) { chosen(tag); });
}

HardwarePickerControl::~HardwarePickerControl() = default;

void HardwarePickerControl::follow() {
  // The refresher is made here rather than in the constructor because its callback calls the
  // subclass hooks, which are pure virtual while the base is still being built.
  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.mouseDeviceManager());
  refresh();
}

void HardwarePickerControl::refresh() {
  if (auto device = connectedDevice(root_.mouseDeviceManager(), deviceID_)) device_ = *device;
  // Until the mouse has been found once there is nothing to show, and both widgets are left as
  // they are.
  if (!device_) return;
  const bool choosable = offersChoices(*device_);
  value_->setVisible(!choosable);
  picker_->setVisible(choosable);
  if (!choosable) {
    value_->setText(readOnlyText(*device_));
    return;
  }
  picker_->setEntries(pickerEntries(*device_));
  picker_->showTag(shownTag(*device_));
}

void HardwarePickerControl::chosen(std::int64_t tag) {
  if (!device_) return;
  // The picker shows the mouse's value, not the request.
  picker_->showTag(shownTag(*device_));
  choose(*device_, tag);
}

}  // namespace clikora::ui
