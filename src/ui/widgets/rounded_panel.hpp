#pragma once

#include <QWidget>

namespace clikora::ui {

// A panel with rounded corners inside a settings card: a faint fill of the text
// background colour, outlined by a hairline of the separator colour. Rows, tiles
// and lists stand on it; `fillOpacity` is the weight of the fill.
class RoundedPanel : public QWidget {
  Q_OBJECT

 public:
  RoundedPanel(qreal radius, qreal fillOpacity, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal radius_;
  qreal fillOpacity_;
};

}  // namespace clikora::ui
