#include "ui/devices/hardware_control_support.hpp"

#include <QLabel>

#include "devices/mouse_device_manager.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

std::optional<MouseDevice> connectedDevice(const MouseDeviceManager& manager,
                                           const std::string& deviceID) {
  for (const MouseDevice& device : manager.connectedDevices.get())
    if (device.id == deviceID) return device;
  return std::nullopt;
}

QLabel* makeReadOnlyValue(const QString& objectName) {
  auto* label = new QLabel;
  label->setObjectName(objectName);
  QFont font = textFont(TextStyle::subheadline);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  return label;
}

QString notReportedText() {
  return QStringLiteral("Not reported");
}

}  // namespace clikora::ui
