#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

namespace clikora::ui {

// A named symbol drawn at a fixed size, tinted with a fixed colour or, when none
// is given, the palette's text colour. An unknown name draws nothing.
class SymbolView final : public QWidget {
  Q_OBJECT

 public:
  SymbolView(std::string_view name, int size, std::optional<QColor> color = std::nullopt,
             QWidget* parent = nullptr);

  void setSymbol(std::string_view name);
  [[nodiscard]] const std::string& symbol() const { return name_; }
  void setColor(std::optional<QColor> color);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  int size_;
  std::optional<QColor> color_;
};

}  // namespace clikora::ui
