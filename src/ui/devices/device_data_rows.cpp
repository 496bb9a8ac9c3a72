/*
 * Words the battery and button facts and builds the stack of data rows. batteryReadout turns an
 * optional charge into an icon, a text and a low flag, through reportedBatteryPercent and
 * batteryIcon. DeviceDataRows builds its rows once; each showDevice call then pushes one
 * MouseDevice into them. DPI, polling rate and lighting are handed to parts made by the
 * hardware-control helpers.
 */
#include "ui/devices/device_data_rows.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/hardware_control_slots.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

// The value turns red at or below this charge: 20 is low, 21 is not.
constexpr std::int64_t kLowBatteryPercent = 20;

QColor lowBatteryColor() {
  return {0xFF, 0x3B, 0x30};
}

}  // namespace

// For example, 76 gives battery.100, 75 gives battery.75 and 25 gives battery.25, while 0, 101 or
// -5 give battery.0.
std::string_view batteryIcon(std::int64_t percent) {
  if (percent >= 76 && percent <= 100) return "battery.100";
  if (percent >= 51 && percent <= 75) return "battery.75";
  if (percent >= 26 && percent <= 50) return "battery.50";
  if (percent >= 1 && percent <= 25) return "battery.25";
  return "battery.0";
}

BatteryReadout batteryReadout(std::optional<std::int64_t> batteryPercent) {
  // What counts as reported is decided by reportedBatteryPercent. An empty result gives the empty
  // icon and "Not reported", never in red.
  const std::optional<std::int64_t> percent = reportedBatteryPercent(batteryPercent);
  if (!percent) return {"battery.0", QStringLiteral("Not reported"), false};
  return {batteryIcon(*percent), QStringLiteral("%1%").arg(*percent),
          *percent <= kLowBatteryPercent};
}

// For example, 3 reads "3", while 0 or -1 read "Not reported".
QString buttonCountText(std::int64_t count) {
  return count >= 1 ? QString::number(count) : QStringLiteral("Not reported");
}

DeviceDataRows::DeviceDataRows(ContentView& root, QWidget* parent)
    : QWidget(parent),
      batteryValue_(new QLabel),
      batteryRow_(deviceSettingRow(QStringLiteral("Battery"), {}, "battery.0", batteryValue_)),
      dpi_(makeDPIRow(root)),
      pollingRate_(makePollingRateRow(root)),
      buttonsValue_(deviceSettingValue({})),
      lightingDivider_(new Divider),
      lighting_(makeLightingRows(root)) {
  batteryRow_->setObjectName(QStringLiteral("devices.card.battery"));
  batteryValue_->setObjectName(QStringLiteral("devices.card.batteryValue"));
  QFont batteryFont = textFont(TextStyle::subheadline);
  batteryFont.setWeight(QFont::Medium);
  batteryValue_->setFont(batteryFont);
  dpi_->setObjectName(QStringLiteral("devices.card.dpi"));
  pollingRate_->setObjectName(QStringLiteral("devices.card.pollingRate"));
  buttonsValue_->setObjectName(QStringLiteral("devices.card.buttonsValue"));
  lighting_->setObjectName(QStringLiteral("devices.card.lighting"));

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(batteryRow_);
  stack->addWidget(new Divider);
  stack->addWidget(dpi_);
  stack->addWidget(new Divider);
  stack->addWidget(pollingRate_);
  stack->addWidget(new Divider);
  stack->addWidget(
      deviceSettingRow(QStringLiteral("Buttons"), {}, "button.programmable", buttonsValue_));
  stack->addWidget(lightingDivider_);
  stack->addWidget(lighting_);
}

void DeviceDataRows::showDevice(const MouseDevice& device) {
  const BatteryReadout battery = batteryReadout(device.batteryPercent);
  batteryRow_->setIcon(battery.icon);
  batteryValue_->setText(battery.text);
  if (battery.low) {
    // Only the window-text colour of the label's own palette is changed to red.
    QPalette red = batteryValue_->palette();
    red.setColor(QPalette::WindowText, lowBatteryColor());
    batteryValue_->setPalette(red);
  } else {
    batteryValue_->setPalette(QPalette());  // the window's text colour, in either theme
  }

  dpi_->showDevice(device);
  pollingRate_->showDevice(device);
  buttonsValue_->setText(buttonCountText(device.buttonCount));

  // Without lighting zones, the lighting rows and their rule are hidden and not updated.
  const bool hasLighting = !device.lightingZones.empty();
  lightingDivider_->setVisible(hasLighting);
  lighting_->setVisible(hasLighting);
  if (hasLighting) lighting_->showDevice(device);
}

}  // namespace clikora::ui
