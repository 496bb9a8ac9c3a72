#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QComboBox;
class QLabel;

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class ContentView;
class DeviceCardHeader;
class DeviceDataRows;
class DeviceSettingRow;
class Divider;
class MenuBarItemsRow;
class ModelRefresh;
class TechnicalDetailsSection;

// The card of one managed mouse on the Devices page: its header, where the
// status menu shows it, and, unless the mouse is known to be away, its data rows
// and technical details. It follows the mouse's record in the device manager and
// the window's view state; the page builds a new card when it shows another
// mouse.
class DeviceCard final : public QWidget {
  Q_OBJECT

 public:
  DeviceCard(ContentView& root, std::string deviceID, QWidget* parent = nullptr);
  ~DeviceCard() override;

  [[nodiscard]] const std::string& deviceID() const { return deviceID_; }
  [[nodiscard]] DeviceCardHeader* header() const { return header_; }
  [[nodiscard]] QComboBox* statusPicker() const { return statusPicker_; }
  [[nodiscard]] MenuBarItemsRow* menuBarItemsRow() const { return menuBarItems_; }
  [[nodiscard]] QLabel* disconnectedPlaceholder() const { return placeholder_; }
  [[nodiscard]] DeviceDataRows* dataRows() const { return dataRows_; }
  [[nodiscard]] TechnicalDetailsSection* technicalDetails() const { return details_; }

 private:
  void refresh();
  void chooseDisplayMode(int index);
  void openRenameSheet();
  void remove();

  ContentView& root_;
  const std::string deviceID_;
  DeviceCardHeader* header_;
  QComboBox* statusPicker_;
  Divider* menuBarItemsDivider_;
  MenuBarItemsRow* menuBarItems_;
  QLabel* placeholder_;
  QWidget* connectedBody_;
  DeviceDataRows* dataRows_;
  TechnicalDetailsSection* details_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
