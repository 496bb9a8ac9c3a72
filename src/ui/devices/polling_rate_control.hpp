#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "devices/mouse_device.hpp"
#include "ui/devices/hardware_picker_control.hpp"
#include "ui/devices/integer_picker.hpp"

namespace clikora::ui {

class ContentView;

// The tag of the placeholder shown while the mouse's rate is unknown; no rate can take it.
inline constexpr std::int64_t kUnsetPollingRateSelection = std::numeric_limits<std::int64_t>::min();

// The picker's entries for a mouse: the placeholder while its rate is unknown,
// then each offered rate as "n Hz".
[[nodiscard]] std::vector<PickerEntry> pollingRatePickerEntries(
    const MouseDevice& device, const std::vector<std::int64_t>& rates);

// The trailing control of a mouse's "Polling rate" row: the rate read-only
// ("1000 Hz" or "Not reported") unless the mouse's rate can be changed, else a
// picker of the rates the device manager offers for it.
class PollingRateControl final : public HardwarePickerControl {
  Q_OBJECT

 public:
  PollingRateControl(ContentView& root, std::string deviceID, QWidget* parent = nullptr);

 private:
  [[nodiscard]] bool offersChoices(const MouseDevice& device) const override;
  [[nodiscard]] QString readOnlyText(const MouseDevice& device) const override;
  [[nodiscard]] std::vector<PickerEntry> pickerEntries(const MouseDevice& device) const override;
  [[nodiscard]] std::int64_t shownTag(const MouseDevice& device) const override;
  void choose(const MouseDevice& device, std::int64_t tag) override;
};

}  // namespace clikora::ui
