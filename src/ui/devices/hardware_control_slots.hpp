#pragma once

#include <QWidget>

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class ContentView;

// A part of the device card's data rows that follows the shown mouse. The card
// builds it once for one mouse, places it, and calls showDevice() with that
// mouse's current record right away and again whenever the device manager or the
// root view announces a change. When the page turns to another mouse, the card
// is built anew, so a part only ever sees records of one mouse.
class DeviceCardPart : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  ~DeviceCardPart() override;

  virtual void showDevice(const MouseDevice& device) = 0;
};

// The card's hardware rows. Each is defined in a file of its own beside this one
// and returns the whole row, built with deviceSettingRow() (device_rows.hpp); the
// card adds the dividers between the rows.

// The "DPI" row: its range subtitle and its value or picker.
DeviceCardPart* makeDPIRow(ContentView& root);  // dpi_row.cpp
// The "Polling rate" row: its value or picker.
DeviceCardPart* makePollingRateRow(ContentView& root);  // polling_rate_row.cpp
// The "Lighting" row with its summary and chevron, followed by the zone editors
// while the mouse is expanded. The card shows it, after a divider, only while the
// mouse has lighting zones.
DeviceCardPart* makeLightingRows(ContentView& root);  // lighting_rows.cpp

}  // namespace clikora::ui
