#pragma once

#include <QWidget>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/mouse_device.hpp"
#include "ui/devices/integer_picker.hpp"

class QLabel;

namespace clikora {
class MouseDeviceManager;
}

namespace clikora::ui {

class ContentView;
class ModelRefresh;

// The tag of the placeholder shown while the mouse's rate is unknown; no rate can take it.
inline constexpr std::int64_t kUnsetPollingRateSelection = std::numeric_limits<std::int64_t>::min();

// The picker's entries for a mouse: the placeholder while its rate is unknown,
// then each offered rate as "n Hz".
[[nodiscard]] std::vector<PickerEntry> pollingRatePickerEntries(
    const MouseDevice& device, const std::vector<std::int64_t>& rates);

// The trailing control of a mouse's "Polling rate" row: the rate read-only
// ("1000 Hz" or "Not reported") unless the mouse's rate can be changed, else a
// picker of the offered rates. A choice is a request to the device manager: the
// picker keeps showing the mouse's reported rate until the manager publishes a
// new one.
class PollingRateControl final : public QWidget {
  Q_OBJECT

 public:
  PollingRateControl(ContentView& root, std::string deviceID, QWidget* parent = nullptr);
  ~PollingRateControl() override;

  [[nodiscard]] QLabel* valueLabel() const { return value_; }
  [[nodiscard]] IntegerPicker* picker() const { return picker_; }

 private:
  void refresh();
  void choose(std::int64_t tag);

  MouseDeviceManager& manager_;
  std::string deviceID_;
  std::optional<MouseDevice> device_;
  QLabel* value_;
  IntegerPicker* picker_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
