#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/mouse_device.hpp"

class QLabel;
class QVBoxLayout;

namespace clikora {
class MouseDeviceManager;
}

namespace clikora::ui {

class ContentView;
class ModelRefresh;
class MouseLightingZoneEditor;

// "None", the one effect every zone shows, or "n zones".
[[nodiscard]] std::string lightingSummaryText(const std::vector<MouseLightingZone>& zones);

// The chevron that opens and closes a mouse's zone editors: the whole 22 x 22
// square is its hit area.
class ChevronButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ChevronButton(QWidget* parent = nullptr);

  void setExpanded(bool expanded);
  [[nodiscard]] bool expanded() const { return expanded_; }
  [[nodiscard]] const char* symbol() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool expanded_ = false;
};

// The trailing control of a mouse's "Lighting" row: the summary of the effects
// the mouse reports and the chevron that shows or hides its zone editors. Which
// mice are open is the root view's state, one entry per mouse.
class LightingSummaryControl final : public QWidget {
  Q_OBJECT

 public:
  LightingSummaryControl(ContentView& root, std::string deviceID, QWidget* parent = nullptr);
  ~LightingSummaryControl() override;

  [[nodiscard]] QLabel* summaryLabel() const { return summary_; }
  [[nodiscard]] ChevronButton* chevron() const { return chevron_; }

 private:
  void refresh();

  ContentView& root_;
  std::string deviceID_;
  QLabel* summary_;
  ChevronButton* chevron_;
  std::unique_ptr<ModelRefresh> refresh_;
};

// The zone editors of a mouse, one per zone in the mouse's order, while the mouse
// is open. Editors live as long as they stay open and their zone stays listed;
// each is given its zone afresh whenever the manager publishes the mouse, and
// sends its edits to the manager.
class LightingZoneEditors final : public QWidget {
  Q_OBJECT

 public:
  LightingZoneEditors(ContentView& root, std::string deviceID, QWidget* parent = nullptr);
  ~LightingZoneEditors() override;

  // The open editors, in order.
  [[nodiscard]] std::vector<MouseLightingZoneEditor*> editors() const;

 private:
  void refresh();

  ContentView& root_;
  std::string deviceID_;
  QVBoxLayout* column_;
  std::map<std::int64_t, MouseLightingZoneEditor*> editorsByZone_;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
