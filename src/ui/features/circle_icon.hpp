#pragma once

#include <QWidget>
#include <string>
#include <string_view>

#include "ui/widgets/rounded_panel.hpp"

namespace clikora::ui {

// A symbol on a small circle of the text background colour, 30 by 30.
class CircleIcon final : public QWidget {
  Q_OBJECT

 public:
  explicit CircleIcon(std::string_view systemName, QWidget* parent = nullptr);

  void setSystemName(std::string_view systemName);
  [[nodiscard]] const std::string& systemName() const { return systemName_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string systemName_;
};

// The fill weight of the rounded panels the Click debounce rows stand on.
inline constexpr qreal kButtonRowFillOpacity = 0.55;

// A fill of the text background colour with rounded corners, drawn behind a
// row's debounce time.
class ValueWell final : public QWidget {
  Q_OBJECT

 public:
  explicit ValueWell(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace clikora::ui
