#pragma once

#include <QToolButton>
#include <string>
#include <string_view>

namespace clikora::ui {

// A borderless button that is a symbol in the text colour. Given a menu, it
// opens the menu on a press, without a menu arrow.
class SymbolButton final : public QToolButton {
  Q_OBJECT

 public:
  SymbolButton(std::string_view symbol, int symbolSize, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  int symbolSize_;
};

}  // namespace clikora::ui
