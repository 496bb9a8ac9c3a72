#pragma once

#include <QAbstractButton>
#include <QString>

namespace clikora::ui {

// The "Check for Updates" row: drawn like a link row, with the update's version
// on a second line in the accent colour while one is known. A click anywhere in
// the row emits clicked() once.
class UpdateRow final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit UpdateRow(QWidget* parent = nullptr);

  // The second line; empty shows none.
  void setNotice(const QString& notice);
  [[nodiscard]] const QString& notice() const { return notice_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] bool hitButton(const QPoint& position) const override;

 private:
  QString notice_;
};

}  // namespace clikora::ui
