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

namespace clikora::ui {

class ContentView;
class ModelRefresh;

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
// custom entry that opens the Custom DPI sheet. A choice is a request to the
// device manager: the picker keeps showing the mouse's reported resolution until
// the manager publishes a new one.
class DpiControl final : public QWidget {
  Q_OBJECT

 public:
  DpiControl(ContentView& root, std::string deviceID, QWidget* parent = nullptr);
  ~DpiControl() override;

  [[nodiscard]] QLabel* valueLabel() const { return value_; }
  [[nodiscard]] IntegerPicker* picker() const { return picker_; }

 private:
  void refresh();
  void choose(std::int64_t tag);

  ContentView& root_;
  std::string deviceID_;
  std::optional<MouseDevice> device_;
  QLabel* value_;
  IntegerPicker* picker_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
