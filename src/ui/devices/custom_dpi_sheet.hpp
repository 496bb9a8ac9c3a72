#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/mouse_device.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace clikora::ui {

class ContentView;
class ModelRefresh;

// The typed text as a whole number: trimmed of white space and line breaks, one
// optional ASCII sign, then ASCII digits only, within 64 bits; none otherwise.
[[nodiscard]] std::optional<std::int64_t> customDPIValue(std::string_view draft);
// What the sheet tells the user about the mouse's range.
[[nodiscard]] std::string customDPIRangeDescription(const std::optional<MouseDevice>& device);
// Whether the text names a resolution the mouse lists.
[[nodiscard]] bool isCustomDPIValid(const std::optional<MouseDevice>& device,
                                    std::string_view draft);
// Why the text is not acceptable (meaningful only while it is not).
[[nodiscard]] std::string customDPIValidationMessage(const std::optional<MouseDevice>& device,
                                                     std::string_view draft);

// Prepares the sheet for the mouse (its identity, and its resolution as the
// text) and opens it.
void beginCustomDPI(ContentView& root, const MouseDevice& device);

// The sheet in which the user types a resolution for one mouse. It keeps nothing
// of its own: the text and the mouse live in the root view's state, and the mouse's
// facts are looked up afresh at every change the device manager publishes. "Apply"
// (and Return) closes it only when the manager accepts the request; a refusal
// leaves it open under the manager's error alert.
class CustomDPISheet final : public QDialog {
  Q_OBJECT

 public:
  explicit CustomDPISheet(ContentView& root, QWidget* parent = nullptr);
  ~CustomDPISheet() override;

  void saveCustomDPI();

  [[nodiscard]] QLabel* descriptionLabel() const { return description_; }
  [[nodiscard]] QLineEdit* field() const { return field_; }
  [[nodiscard]] QLabel* captionLabel() const { return caption_; }
  [[nodiscard]] QPushButton* applyButton() const { return apply_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] std::optional<MouseDevice> customDPIDevice() const;
  void refresh();

  ContentView& root_;
  QLabel* description_;
  QLineEdit* field_;
  QLabel* caption_;
  QPushButton* cancel_;
  QPushButton* apply_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
