#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string_view>

class QLabel;

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class ContentView;
class DeviceCardPart;
class DeviceSettingRow;
class Divider;

// The battery symbol for a charge in percent: the band of 25 that holds it, and
// the empty battery for 0 or anything outside 0 to 100.
[[nodiscard]] std::string_view batteryIcon(std::int64_t percent);

// How the "Battery" row shows a charge. A charge outside 0 to 100 is not a charge
// a driver can report, so it reads as not reported rather than as "-5%".
struct BatteryReadout {
  std::string_view icon;
  QString text;
  bool low = false;  // drawn in red
  bool operator==(const BatteryReadout&) const = default;
};
[[nodiscard]] BatteryReadout batteryReadout(std::optional<std::int64_t> percent);

// The "Buttons" value: the count, or "Not reported" for 0 or less.
[[nodiscard]] QString buttonCountText(std::int64_t count);

// The data rows of a mouse that is not known to be away: "Battery", "DPI",
// "Polling rate", "Buttons" and, while the mouse has lighting zones, "Lighting",
// divided by rules.
class DeviceDataRows final : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceDataRows(ContentView& root, QWidget* parent = nullptr);

  void showDevice(const MouseDevice& device);

  [[nodiscard]] DeviceSettingRow* batteryRow() const { return batteryRow_; }
  [[nodiscard]] QLabel* batteryValue() const { return batteryValue_; }
  [[nodiscard]] QLabel* buttonsValue() const { return buttonsValue_; }
  [[nodiscard]] DeviceCardPart* lightingRows() const { return lighting_; }

 private:
  QLabel* batteryValue_;
  DeviceSettingRow* batteryRow_;
  DeviceCardPart* dpi_;
  DeviceCardPart* pollingRate_;
  QLabel* buttonsValue_;
  Divider* lightingDivider_;
  DeviceCardPart* lighting_;
};

}  // namespace clikora::ui
