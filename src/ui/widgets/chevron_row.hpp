#pragma once

#include <QAbstractButton>
#include <QString>
#include <string>

namespace clikora::ui {

// A row that acts when clicked: a symbol in the accent colour, the title, an
// optional second line in the accent colour, and a chevron at the trailing edge.
// A click anywhere in the row emits clicked() once.
class ChevronRow : public QAbstractButton {
  Q_OBJECT

 public:
  ChevronRow(const QString& title, std::string icon, QWidget* parent = nullptr);

  // The second line; empty shows none.
  void setNotice(const QString& notice);
  [[nodiscard]] const QString& notice() const { return notice_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] bool hitButton(const QPoint& position) const override;

 private:
  std::string icon_;
  QString notice_;
};

}  // namespace clikora::ui
