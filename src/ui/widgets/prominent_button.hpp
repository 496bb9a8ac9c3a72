#pragma once

#include <QPushButton>
#include <string>
#include <string_view>

namespace clikora::ui {

// The button of a view's main action: white text (and an optional symbol) on a
// rounded fill of the accent colour, darker while pressed and faded while
// disabled.
class ProminentButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit ProminentButton(const QString& text, std::string_view symbol = {},
                           QWidget* parent = nullptr);

  [[nodiscard]] const std::string& symbol() const { return symbol_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
};

}  // namespace clikora::ui
