#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace clikora::ui {

// A named symbol drawn at a fixed size, tinted with a fixed colour, a colour taken
// from the palette each time it is drawn (so it follows a theme change) or, when
// neither is given, the palette's text colour. An unknown name draws nothing.
class SymbolView final : public QWidget {
  Q_OBJECT

 public:
  SymbolView(std::string_view name, int size, std::optional<QColor> color = std::nullopt,
             QWidget* parent = nullptr);

  void setSymbol(std::string_view name);
  [[nodiscard]] const std::string& symbol() const { return name_; }
  void setColor(std::optional<QColor> color);
  using PaletteTint = std::function<QColor(const QPalette&)>;
  void setPaletteTint(PaletteTint tint);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  int size_;
  std::optional<QColor> color_;
  PaletteTint paletteTint_;
};

}  // namespace clikora::ui
