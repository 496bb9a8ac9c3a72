#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "devices/mouse_device.hpp"
#include "ui/devices/hardware_picker_control.hpp"
#include "ui/devices/integer_picker.hpp"

namespace clikora::ui {

class ContentView;

// Picker tags that no resolution can take: the placeholder shown while the
// mouse's resolution is unknown or not one it lists, and the custom entry.
inline constexpr std::int64_t kUnsetDPISelection = std::numeric_limits<std::int64_t>::min() + 1;
inline constexpr std::int64_t kCustomDPISelection = std::numeric_limits<std::int64_t>::min();

// "400–16000 DPI": the smallest and largest accepted resolution; none when the
// mouse lists none.
[[nodiscard]] std::optional<std::string> dpiRangeText(const MouseDevice& device);
// The resolutions the picker offers: all of them, as listed, up to 20; beyond
// that the usual 400, 800, 1600 and 3200 that the mouse accepts and its current
// resolution, ascending.
[[nodiscard]] std::vector<std::int64_t> dpiPresetOptions(const MouseDevice& device);
// The picker's entries, and the tag it shows, for a mouse.
[[nodiscard]] std::vector<PickerEntry> dpiPickerEntries(const MouseDevice& device);
[[nodiscard]] std::int64_t dpiSelection(const MouseDevice& device);

// The trailing control of a mouse's "DPI" row: its resolution as a bare number
// (or "Not reported") when it lists no resolutions, else a picker of them with a
// custom entry that opens the Custom DPI sheet.
class DpiControl final : public HardwarePickerControl {
  Q_OBJECT

 public:
  DpiControl(ContentView& root, std::string deviceID, QWidget* parent = nullptr);

 private:
  [[nodiscard]] bool offersChoices(const MouseDevice& device) const override;
  [[nodiscard]] QString readOnlyText(const MouseDevice& device) const override;
  [[nodiscard]] std::vector<PickerEntry> pickerEntries(const MouseDevice& device) const override;
  [[nodiscard]] std::int64_t shownTag(const MouseDevice& device) const override;
  void choose(const MouseDevice& device, std::int64_t tag) override;
};

}  // namespace clikora::ui
