/*
 * Turns a mouse into an ordered list of title/value facts and shows them in a collapsible section.
 * technicalDetails() builds eleven facts and puts "Not reported" wherever an optional value is
 * missing. The header button only calls the supplied toggle; showDevice() later applies the shared
 * open state to the chevron, the rows box and the rows. Rows are created on the first expansion
 * and afterwards reused, with their values replaced in place.
 */
#include "ui/devices/technical_details.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>

#include "devices/mouse_device.hpp"
#include "ui/devices/device_rows.hpp"
#include "ui/devices/plain_button.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kChevronSize = 11;

// A function-local static, built on the first call and shared by every fact that lacks a value.
const QString& notReported() {
  static const QString text = QStringLiteral("Not reported");
  return text;
}

// A fact that may be missing: monospaced only when present and an identifier.
TechnicalDetail optionalDetail(const QString& title, const std::optional<std::string>& value,
                               bool identifier) {
  // A missing value is never monospaced, whatever `identifier` says.
  if (!value) return {title, notReported(), false};
  return {title, deviceText(*value), identifier};
}

}  // namespace

std::vector<TechnicalDetail> technicalDetails(const MouseDevice& device) {
  std::optional<std::string> reportSize;
  // Only a known size gets text, so 64 becomes "64 bytes"; otherwise the fact reads "Not
  // reported".
  if (device.maxInputReportSize) reportSize = std::to_string(*device.maxInputReportSize) + " bytes";
  return {
      device.driverID
          ? TechnicalDetail{QStringLiteral("Driver"), deviceText(*device.driverID), true}
          : TechnicalDetail{QStringLiteral("Driver"), QStringLiteral("Generic HID"), false},
      {QStringLiteral("Support"), deviceText(title(device.supportLevel)), false},
      {QStringLiteral("Connection"), deviceText(title(device.connectionType)), false},
      {QStringLiteral("System name"), deviceText(device.productName), false},
      optionalDetail(QStringLiteral("Manufacturer"), device.manufacturer, false),
      {QStringLiteral("Vendor / Product ID"), deviceText(device.hardwareID()), true},
      optionalDetail(QStringLiteral("Device version"), device.versionText(), true),
      optionalDetail(QStringLiteral("Serial number"), device.serialNumber, true),
      optionalDetail(QStringLiteral("Location"), device.locationText(), true),
      optionalDetail(QStringLiteral("HID transport"), device.rawTransport, false),
      optionalDetail(QStringLiteral("Input report size"), reportSize, false),
  };
}

TechnicalDetailsSection::TechnicalDetailsSection(std::function<void()> toggle, QWidget* parent)
    : QWidget(parent),
      header_(new PlainButton),
      chevron_(new ThemedSymbol("chevron.right", kChevronSize, ThemedSymbol::Tint::secondary)),
      rows_(new QWidget) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  header_->setObjectName(QStringLiteral("devices.card.detailsToggle"));
  header_->setAccessibleName(QStringLiteral("Technical details"));
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 4, 0, 4);
  auto* title = new QLabel(QStringLiteral("Technical details"));
  title->setFont(textFont(TextStyle::subheadline));
  makeSecondary(title);
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  headerRow->addWidget(chevron_);
  // The toggle is moved into the lambda, which keeps it for as long as the connection lasts.
  connect(header_, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
  stack->addWidget(header_);

  rows_->setObjectName(QStringLiteral("devices.card.details"));
  auto* rowStack = new QVBoxLayout(rows_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(0);
  // This is the divider above the first fact; showDevice() adds the dividers between facts.
  rowStack->addWidget(new Divider);
  stack->addWidget(rows_);
}

void TechnicalDetailsSection::showDevice(const MouseDevice& device, bool expanded) {
  chevron_->setSymbol(expanded ? "chevron.down" : "chevron.right");
  rows_->setVisible(expanded);
  // While the section is collapsed nothing is rebuilt, and existing rows keep their old values
  // until it is opened again.
  if (!expanded) return;
  const auto details = technicalDetails(device);
  auto* rowStack = static_cast<QVBoxLayout*>(rows_->layout());
  for (std::size_t index = 0; index < details.size(); ++index) {
    const TechnicalDetail& detail = details[index];
    // Rows already made are updated in place, and only missing indexes get a new row. Since there
    // are always eleven facts, the rows are built once, on the first expansion.
    if (index < rowList_.size()) {
      rowList_[index]->setValue(detail.value, detail.monospaced);
      continue;
    }
    // Every row but the first gets a divider above it; row 0 already sits under the constructor's
    // divider.
    if (index > 0) rowStack->addWidget(new Divider);
    auto* row = deviceInfoRow(detail.title, detail.value, detail.monospaced);
    row->setObjectName(QStringLiteral("devices.card.detail.%1").arg(index));
    rowStack->addWidget(row);
    rowList_.push_back(row);
  }
}

}  // namespace clikora::ui
