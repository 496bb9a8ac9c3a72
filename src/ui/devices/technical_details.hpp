#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class DeviceInfoRow;
class PlainButton;
class ThemedSymbol;

// One fact of the technical details. Identifiers are set monospaced; "Not
// reported" and the generic driver's name never are.
struct TechnicalDetail {
  QString title;
  QString value;
  bool monospaced = false;
  bool operator==(const TechnicalDetail&) const = default;
};

// The eleven facts of a mouse, in the order the card lists them.
[[nodiscard]] std::vector<TechnicalDetail> technicalDetails(const MouseDevice& device);

// The collapsible "Technical details" section at the foot of the device card: a
// header that opens and closes it for every mouse at once, and the fact rows.
class TechnicalDetailsSection final : public QWidget {
  Q_OBJECT

 public:
  // `toggle` flips the shared open state; the section shows it through
  // showDevice().
  explicit TechnicalDetailsSection(std::function<void()> toggle, QWidget* parent = nullptr);

  void showDevice(const MouseDevice& device, bool expanded);

  [[nodiscard]] PlainButton* header() const { return header_; }
  [[nodiscard]] QWidget* rowsBox() const { return rows_; }
  [[nodiscard]] const std::vector<DeviceInfoRow*>& rows() const { return rowList_; }

 private:
  PlainButton* header_;
  ThemedSymbol* chevron_;
  QWidget* rows_;
  std::vector<DeviceInfoRow*> rowList_;
};

}  // namespace clikora::ui
