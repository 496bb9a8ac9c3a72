#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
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

// What a mouse's hardware rows share at their trailing edge: one mouse, looked up
// by its identity among the device manager's connected mice and followed through
// what the manager publishes, shown either as a read-only value or, where the
// value can be changed, as a picker. A choice is a request: the picker goes
// straight back to the mouse's reported value and moves only when the manager
// publishes a new one. A mouse that leaves the list keeps its last facts until
// its card goes.
//
// A subclass says what differs through the hooks below and calls follow() last
// in its constructor, when the hooks can run.
class HardwarePickerControl : public QWidget {
  Q_OBJECT

 public:
  ~HardwarePickerControl() override;

  [[nodiscard]] QLabel* valueLabel() const { return value_; }
  [[nodiscard]] IntegerPicker* picker() const { return picker_; }

 protected:
  // The control, its label and its picker are named "devices.card.<name>Control",
  // "…Value" and "…Picker".
  HardwarePickerControl(ContentView& root, std::string deviceID, const QString& name,
                        int pickerWidth, QWidget* parent);

  // Shows the mouse as the manager lists it now, and follows the manager from here on.
  void follow();

  [[nodiscard]] ContentView& root() const { return root_; }
  [[nodiscard]] const std::string& deviceID() const { return deviceID_; }

 private:
  // Whether the mouse's value can be chosen (the picker) or only read (the label).
  [[nodiscard]] virtual bool offersChoices(const MouseDevice& device) const = 0;
  [[nodiscard]] virtual QString readOnlyText(const MouseDevice& device) const = 0;
  [[nodiscard]] virtual std::vector<PickerEntry> pickerEntries(const MouseDevice& device) const = 0;
  // The tag of the entry that stands for the mouse's reported value.
  [[nodiscard]] virtual std::int64_t shownTag(const MouseDevice& device) const = 0;
  // Acts on the user's choice of an entry; the picker already shows the mouse's
  // value again.
  virtual void choose(const MouseDevice& device, std::int64_t tag) = 0;

  void refresh();
  void chosen(std::int64_t tag);

  ContentView& root_;
  std::string deviceID_;
  std::optional<MouseDevice> device_;
  QLabel* value_;
  IntegerPicker* picker_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
