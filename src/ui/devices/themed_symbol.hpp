#pragma once

#include <QWidget>
#include <string>
#include <string_view>

namespace clikora::ui {

// A named symbol at a fixed size, tinted at every paint from the current palette,
// so it follows a change between the light and the dark theme.
class ThemedSymbol final : public QWidget {
  Q_OBJECT

 public:
  // The palette colour the symbol is drawn in; `highlightedText` is for a
  // symbol on a selected row's highlight.
  enum class Tint { text, secondary, accent, highlightedText };

  ThemedSymbol(std::string_view name, int size, Tint tint, qreal opacity = 1.0,
               QWidget* parent = nullptr);

  void setSymbol(std::string_view name);
  void setTint(Tint tint);
  [[nodiscard]] const std::string& symbol() const { return name_; }
  [[nodiscard]] QColor color() const;
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  int size_;
  Tint tint_;
  qreal opacity_;
};

}  // namespace clikora::ui
