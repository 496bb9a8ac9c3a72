#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/root_view_harness.hpp"

namespace clikora::testing {

// One mouse bound to a fake driver through a catalog row, added to the managed
// mice, over the real device manager and root view on virtual time. `prepare`
// sets the driver's answers before the mouse is first read.
class OneMouseScene {
 public:
  explicit OneMouseScene(const std::function<void(FakeDriver::Answers&)>& prepare = {}) {
    harness.catalog.devices.push_back(
        catalogRow("test-mouse", "046D", "C08B", "logitech-hidpp", DeviceSupportLevel::verified));
    sim::SimHidDeviceSpec mouse;
    mouse.properties = mouseProperties(0x046D, 0xC08B, 0x1000, "Test Mouse", "S1");
    harness.hid.connect(std::move(mouse));
    harness.drivers.onBuild = [prepare](FakeDriver& built) {
      built.configure([&prepare](FakeDriver::Answers& answers) {
        answers.metrics.isConnected = true;
        if (prepare) prepare(answers);
      });
    };
    harness.make();
    harness.run();
    if (harness.drivers.built.size() != 1 || harness.devices->connectedDevices->size() != 1)
      throw std::runtime_error("the mouse did not bind its driver");
    driver = harness.drivers.built.front();
    id = harness.devices->connectedDevices->front().id;
    harness.devices->addDevice(id);
    readOnce();
  }

  // The driver reads the facts `set` gives from now on, the mouse connected; the
  // manager reads them once. A fact left absent keeps its last value.
  void publish(const std::function<void(MouseDriverMetrics&)>& set) {
    MouseDriverMetrics facts;
    facts.isConnected = true;
    set(facts);
    driver->configure([&](FakeDriver::Answers& answers) { answers.metrics = facts; });
    readOnce();
  }

  void readOnce() {
    harness.devices->setLiveUpdateDeviceID(id);
    harness.run();
    harness.devices->setLiveUpdateDeviceID(std::nullopt);
    harness.run();
  }

  [[nodiscard]] MouseDevice device() const {
    for (const auto& listed : harness.devices->connectedDevices.get())
      if (listed.id == id) return listed;
    throw std::runtime_error("the mouse is not listed");
  }

  // Replaces the published record of the mouse, as the manager would.
  void republish(const std::function<void(MouseDevice&)>& change) {
    auto list = harness.devices->connectedDevices.get();
    for (auto& listed : list)
      if (listed.id == id) change(listed);
    harness.devices->connectedDevices = std::move(list);
    harness.run();
  }

  // Shows a control in a window of its own and lets it settle.
  template <typename Control>
  Control* host(Control* control, QSize size = QSize(560, 420)) {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(control);
    column->addStretch(1);
    window->resize(size);
    window->show();
    harness.run();
    return control;
  }

  RootViewHarness harness;
  std::shared_ptr<FakeDriver> driver;
  std::string id;
  std::unique_ptr<QWidget> window;
};

class HardwareControlsTest : public ::testing::Test, public OneMouseScene {};

// A picker's entries as the user sees them, "—" for a divider.
inline std::vector<std::string> pickerTexts(const QComboBox& picker) {
  std::vector<std::string> texts;
  for (int index = 0; index < picker.count(); ++index) {
    const bool divider =
        picker.itemData(index, Qt::AccessibleDescriptionRole).toString() == "separator";
    texts.push_back(divider ? "—" : picker.itemText(index).toStdString());
  }
  return texts;
}

// The text of the selected entry; empty when none is selected.
inline std::string shownText(const QComboBox& picker) {
  return picker.currentIndex() < 0 ? std::string() : picker.currentText().toStdString();
}

// Chooses the entry with the text as the user does: opens the list and clicks it.
inline void chooseEntry(QComboBox& picker, const QString& text) {
  const int index = picker.findText(text);
  ASSERT_GE(index, 0) << "no entry " << text.toStdString();
  picker.showPopup();
  processEvents();
  QAbstractItemView* list = picker.view();
  const QModelIndex item = list->model()->index(index, picker.modelColumn(), list->rootIndex());
  list->scrollTo(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualRect(item).center());
  processEvents();
  if (list->isVisible()) picker.hidePopup();
}

}  // namespace clikora::testing
