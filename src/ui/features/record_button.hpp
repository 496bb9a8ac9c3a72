#pragma once

#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

#include "app/app_state.hpp"

namespace clikora::ui {

// The button that starts and ends button recording: "Record Buttons" while idle,
// a red spinner and "Stop Recording" while recording. Presses on the Stop label
// are not recorded: the model asks the label where it is on screen when it
// handles each press, and where the pointer is, which counts only while the
// pointer is known to be over the window. Recording never runs unseen: it ends when the button
// leaves the screen (the card's settings closed, the page left, the window hidden or closed) or is
// destroyed. The button is disabled while the permission is missing, except that a running
// recording can always be stopped.
class RecordButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit RecordButton(std::shared_ptr<AppState> appState, QWidget* parent = nullptr);
  ~RecordButton() override;

  // Follows the model: the label of the state, and whether it can be pressed.
  void refresh();
  [[nodiscard]] QWidget* stopLabel() const { return stopLabel_; }
  // The Stop label's rectangle in global coordinates; none while it is not shown.
  [[nodiscard]] std::optional<ScreenRect> stopArea() const;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void toggleDetection();
  void showIdleLabel(bool idle);
  [[nodiscard]] QIcon recordIcon() const;

  std::shared_ptr<AppState> appState_;
  QWidget* stopLabel_;
  QSize idleSizeHint_;
  // The window whose enter and leave events tell whether the pointer is over it.
  QPointer<QWidget> watchedWindow_;
  bool pointerOverWindow_ = false;
};

}  // namespace clikora::ui
