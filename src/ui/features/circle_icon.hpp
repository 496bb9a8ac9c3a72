#pragma once

#include <QWidget>
#include <string>
#include <string_view>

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

// A panel with rounded corners on the control background, outlined by a hairline
// of the separator colour; rows of the Click debounce card stand on it.
class RoundedPanel : public QWidget {
  Q_OBJECT

 public:
  explicit RoundedPanel(qreal radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal radius_;
};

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
