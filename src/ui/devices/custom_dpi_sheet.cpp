/*
 * Drives the Custom DPI dialog and the checks behind it. beginCustomDPI seeds the window state
 * with the device id and a draft of the current DPI, marks the sheet as shown, and opens a sheet
 * that deletes itself on close; after that the sheet reads and writes only that state. Each edit
 * stores the draft, notifies and reruns refresh, which derives the range text, the error caption
 * and Apply's enabled state from customDPIValue and the device's dpiOptions. Apply validates again
 * and asks the manager to set the DPI, closing only when the manager accepts. Finishing the dialog
 * clears the shown and focus flags.
 */
#include "ui/devices/custom_dpi_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <utility>

#include "devices/mouse_device_manager.hpp"
#include "settings/unicode_text.hpp"
#include "ui/devices/hardware_control_support.hpp"
#include "ui/qt_text.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/prominent_button.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kSheetWidth = 400;
constexpr int kPadding = 24;
constexpr int kSectionSpacing = 20;
constexpr int kHeaderSpacing = 5;
constexpr int kFieldSpacing = 6;

constexpr std::string_view kNotWholeNumber = "Enter a whole number.";
constexpr std::string_view kUnsupportedIncrement =
    "This mouse does not support that DPI increment.";

// Only ASCII '0' to '9' are accepted, so digits from other scripts make the draft invalid.
bool isASCIIDigit(char c) {
  return c >= '0' && c <= '9';
}

// The smallest and the largest accepted resolution; none when the mouse lists none.
std::optional<std::pair<std::int64_t, std::int64_t>> dpiBounds(
    const std::optional<MouseDevice>& device) {
  if (!device || device->dpiOptions.empty()) return std::nullopt;
  // The options may be in any order: {800, 400, 1600} gives 400 and 1600.
  const auto [low, high] =
      std::minmax_element(device->dpiOptions.begin(), device->dpiOptions.end());
  return std::pair{*low, *high};
}

std::string rangeMessage(std::int64_t low, std::int64_t high) {
  return "Enter a value from " + std::to_string(low) + " to " + std::to_string(high) + " DPI.";
}

}  // namespace

std::optional<std::int64_t> customDPIValue(std::string_view draft) {
  const std::string trimmed = trimmedWhitespaceAndNewlines(draft);
  // One optional sign. from_chars reads a minus itself, but not a plus.
  std::string_view number = trimmed;
  // "+800" gives 800 and "-5" gives -5. "+-5" fails because no minus is looked for after a plus,
  // and "--5" fails because "-5" is not all digits.
  const bool plus = !number.empty() && number.front() == '+';
  if (plus) number.remove_prefix(1);
  const bool minus = !plus && !number.empty() && number.front() == '-';
  const std::string_view digits = minus ? number.substr(1) : number;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isASCIIDigit))
    return std::nullopt;
  std::int64_t value = 0;
  // Parsing starts at number, not at digits, so a leading minus keeps its sign.
  const char* const end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  // All digits but too large for int64, such as "99999999999999999999", makes from_chars report
  // out of range, and the draft is rejected.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string customDPIRangeDescription(const std::optional<MouseDevice>& device) {
  const auto bounds = dpiBounds(device);
  if (!bounds) return "Enter a DPI value supported by your mouse.";
  return rangeMessage(bounds->first, bounds->second);
}

bool isCustomDPIValid(const std::optional<MouseDevice>& device, std::string_view draft) {
  const auto bounds = dpiBounds(device);
  const auto value = customDPIValue(draft);
  if (!bounds || !value) return false;
  // The value must fall within the bounds and also be one of the listed options: with {400, 800,
  // 1600}, 1200 is in range but rejected.
  return *value >= bounds->first && *value <= bounds->second &&
         std::find(device->dpiOptions.begin(), device->dpiOptions.end(), *value) !=
             device->dpiOptions.end();
}

std::string customDPIValidationMessage(const std::optional<MouseDevice>& device,
                                       std::string_view draft) {
  const auto bounds = dpiBounds(device);
  const auto value = customDPIValue(draft);
  if (!bounds || !value) return std::string(kNotWholeNumber);
  // With options {400, 800, 1600}, 1200 gets the increment message, and 3200 gets "Enter a value
  // from 400 to 1600 DPI.".
  if (*value >= bounds->first && *value <= bounds->second)
    return std::string(kUnsupportedIncrement);
  return rangeMessage(bounds->first, bounds->second);
}

void beginCustomDPI(ContentView& root, const MouseDevice& device) {
  RootViewState& state = root.state();
  // The open sheet is modal: nothing else can ask for it meanwhile.
  if (state.showingCustomDPISheet) return;
  state.customDPIDeviceID = device.id;
  // Empty when the mouse reports no current DPI, so the field starts blank.
  state.customDPIDraft = device.dpi ? std::to_string(*device.dpi) : std::string();
  state.showingCustomDPISheet = true;
  root.notifyStateChanged();
  auto* sheet = new CustomDPISheet(root);
  // The sheet frees itself when it closes; openSheet presents it.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  root.openSheet(sheet);
}

CustomDPISheet::CustomDPISheet(ContentView& root, QWidget* parent)
    : QDialog(parent),
      root_(root),
      description_(new QLabel),
      field_(new QLineEdit),
      caption_(new QLabel),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      apply_(new ProminentButton(QStringLiteral("Apply"))) {
  setObjectName(QStringLiteral("devices.customDPISheet"));
  setWindowTitle(QStringLiteral("Custom DPI"));
  // A fixed width, and a height that follows the content (the caption comes and goes).
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  // The dialog's size follows the layout, so it grows and shrinks as the caption is shown and
  // hidden.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* body = new QWidget;
  // 400 minus two 24-pixel margins gives a 352-pixel body, so the dialog is 400 wide.
  body->setFixedWidth(kSheetWidth - 2 * kPadding);
  outer->addWidget(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSectionSpacing);

  auto* header = new QVBoxLayout;
  header->setSpacing(kHeaderSpacing);
  auto* title = new QLabel(QStringLiteral("Custom DPI"));
  title->setObjectName(QStringLiteral("devices.customDPISheet.title"));
  title->setFont(textFont(TextStyle::title2));
  header->addWidget(title);
  description_->setObjectName(QStringLiteral("devices.customDPISheet.description"));
  description_->setFont(textFont(TextStyle::subheadline));
  description_->setWordWrap(true);
  makeSecondary(description_);
  header->addWidget(description_);
  column->addLayout(header);

  auto* fieldGroup = new QVBoxLayout;
  fieldGroup->setSpacing(kFieldSpacing);
  field_->setObjectName(QStringLiteral("devices.customDPISheet.field"));
  field_->setPlaceholderText(QStringLiteral("DPI"));
  field_->setAccessibleName(QStringLiteral("DPI"));
  field_->setText(qText(root_.state().customDPIDraft));
  fieldGroup->addWidget(field_);
  caption_->setObjectName(QStringLiteral("devices.customDPISheet.caption"));
  caption_->setFont(textFont(TextStyle::caption));
  QPalette red = caption_->palette();
  red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
  caption_->setPalette(red);
  fieldGroup->addWidget(caption_);
  column->addLayout(fieldGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_->setObjectName(QStringLiteral("devices.customDPISheet.cancel"));
  cancel_->setAutoDefault(false);
  buttons->addWidget(cancel_);
  apply_->setObjectName(QStringLiteral("devices.customDPISheet.apply"));
  apply_->setAutoDefault(false);
  apply_->setDefault(true);
  buttons->addWidget(apply_);
  column->addLayout(buttons);

  // Escape rejects the dialog, like Cancel; Return clicks Apply while it is enabled.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { saveCustomDPI(); });
  // textEdited fires only for user edits, so setting the text in the constructor does not write
  // the draft back.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    root_.state().customDPIDraft = text.toStdString();
    root_.notifyStateChanged();
    refresh();
  });
  // finished fires for both accept and reject; the early return skips a notification when both
  // flags are already clear.
  connect(this, &QDialog::finished, this, [this] {
    RootViewState& state = root_.state();
    if (!state.showingCustomDPISheet && !state.customDPIFieldFocused) return;
    state.showingCustomDPISheet = false;
    state.customDPIFieldFocused = false;
    root_.notifyStateChanged();
  });

  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.mouseDeviceManager());
  refresh();
}

CustomDPISheet::~CustomDPISheet() = default;

std::optional<MouseDevice> CustomDPISheet::customDPIDevice() const {
  const auto& id = root_.state().customDPIDeviceID;
  if (!id) return std::nullopt;
  // The device is looked up again on each call, so a mouse that goes away makes the draft invalid
  // and disables Apply.
  return connectedDevice(root_.mouseDeviceManager(), *id);
}

void CustomDPISheet::refresh() {
  const auto device = customDPIDevice();
  const std::string& draft = root_.state().customDPIDraft;
  const bool valid = isCustomDPIValid(device, draft);
  description_->setText(qText(customDPIRangeDescription(device)));
  // Shown for the text as typed: spaces alone are something to explain.
  caption_->setVisible(!draft.empty() && !valid);
  // The message is set even while the caption is hidden, so it is current when the caption
  // appears.
  caption_->setText(qText(customDPIValidationMessage(device, draft)));
  apply_->setEnabled(valid);
}

void CustomDPISheet::saveCustomDPI() {
  const auto device = customDPIDevice();
  const std::string& draft = root_.state().customDPIDraft;
  if (!isCustomDPIValid(device, draft)) return;
  // A valid draft implies both the device and the value exist; the guard below still checks them
  // before use.
  const auto value = customDPIValue(draft);
  if (!device || !value) return;
  // A refusal keeps the sheet open; the manager's error alert opens over it.
  if (root_.mouseDeviceManager().setDPI(*value, device->id)) accept();
}

void CustomDPISheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus moves on the next turn, once the sheet is on screen.
  QPointer<CustomDPISheet> guard(this);
  // The sheet deletes itself on close, so the QPointer turns null if it closes before the queued
  // call runs, and the call then does nothing.
  root_.mainQueue()->async([guard] {
    if (!guard) return;
    guard->field_->setFocus();
    // Recorded only once focus has actually moved; the finished handler clears it again.
    guard->root_.state().customDPIFieldFocused = true;
    guard->root_.notifyStateChanged();
  });
}

}  // namespace clikora::ui
