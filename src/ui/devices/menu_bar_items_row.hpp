#pragma once

#include <QFrame>
#include <QString>
#include <array>
#include <string>

class QCheckBox;
class QLabel;

namespace clikora {
class MouseDeviceManager;
}  // namespace clikora

namespace clikora::ui {

class ContentView;
class PlainButton;

// "All", "None", or the titles of the shown facts in their fixed order.
[[nodiscard]] QString menuBarInfoSummary(const MouseDeviceManager& devices,
                                         const std::string& deviceID);
// The popover's title for the mouse's display mode.
[[nodiscard]] QString menuBarInfoPopoverTitle(const MouseDeviceManager& devices,
                                              const std::string& deviceID);

// The popover of the "Menu bar items" row: a title and one check box per fact,
// each writing straight through to the device manager.
class MenuBarItemsPopover final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int fixedWidth = 210;

  explicit MenuBarItemsPopover(QWidget* parent);

  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] const std::array<QCheckBox*, 4>& checkBoxes() const { return boxes_; }

 Q_SIGNALS:
  void closed();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* title_;
  std::array<QCheckBox*, 4> boxes_{};
};

// The "Menu bar items" row of the device card: which live facts of the mouse the
// status menu or the status bar shows, summed up in one line whose button opens
// the popover. Whether the popover is open is the window's view state, so at
// most one is open; it closes with its row.
class MenuBarItemsRow final : public QWidget {
  Q_OBJECT

 public:
  MenuBarItemsRow(ContentView& root, std::string deviceID, QWidget* parent = nullptr);

  // Brings the summary, the popover and its check boxes in line with the models.
  void refresh();

  [[nodiscard]] PlainButton* summaryButton() const { return summaryButton_; }
  [[nodiscard]] QLabel* summaryLabel() const { return summary_; }
  [[nodiscard]] MenuBarItemsPopover* popover() const { return popover_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  [[nodiscard]] bool popoverRequested() const;
  void closePopover();

  ContentView& root_;
  const std::string deviceID_;
  PlainButton* summaryButton_;
  QLabel* summary_;
  MenuBarItemsPopover* popover_;
};

}  // namespace clikora::ui
