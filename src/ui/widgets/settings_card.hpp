#pragma once

#include <QFrame>

class QVBoxLayout;

namespace clikora::ui {

// The grouped box in which a page shows one block of settings. The content spans
// the card's width, starting at its leading edge, inside margins of 14 (sides)
// and 12 (top and bottom).
class SettingsCard final : public QFrame {
  Q_OBJECT

 public:
  // With `content`, the card holds it; otherwise fill contentLayout().
  explicit SettingsCard(QWidget* content = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] QVBoxLayout* contentLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
};

}  // namespace clikora::ui
