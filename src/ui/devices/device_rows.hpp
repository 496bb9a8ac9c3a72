#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

class QHBoxLayout;

namespace clikora::ui {

class ThemedSymbol;

// A setting row of the device card: the accent-coloured symbol in a 22-wide
// column, the title with an optional caption under it, and a trailing control,
// padded by 10 above and below. The subtitle and the symbol can change in place.
class DeviceSettingRow final : public QWidget {
  Q_OBJECT

 public:
  DeviceSettingRow(const QString& title, const std::optional<QString>& subtitle,
                   std::string_view icon, QWidget* control, QWidget* parent = nullptr);

  void setSubtitle(const std::optional<QString>& subtitle);
  void setIcon(std::string_view icon);

  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
  [[nodiscard]] ThemedSymbol* iconView() const { return icon_; }
  [[nodiscard]] QWidget* control() const { return control_; }

 private:
  ThemedSymbol* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QWidget* control_;
};

// The row that every setting of the device card stands in; `control` may be null.
[[nodiscard]] DeviceSettingRow* deviceSettingRow(const QString& title,
                                                 const std::optional<QString>& subtitle,
                                                 std::string_view icon, QWidget* control);

// A read-only value of a setting row: one line, subheadline type at medium weight.
[[nodiscard]] QLabel* deviceSettingValue(const QString& text);

// One line of text that, when it does not fit, loses its middle to an ellipsis.
// The text can be selected with the mouse and the keyboard; copying from a
// shortened line copies the whole value.
class MiddleElidedLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  [[nodiscard]] const QString& fullText() const { return fullText_; }
  [[nodiscard]] bool isElided() const { return text() != fullText_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void elide();
  void copyValue() const;

  QString fullText_;
};

// A fact row of the technical details: the title in the secondary colour at the
// leading edge, the value at the trailing edge (monospaced for identifiers),
// padded by 8 above and below.
class DeviceInfoRow final : public QWidget {
  Q_OBJECT

 public:
  DeviceInfoRow(const QString& title, const QString& value, bool monospaced,
                QWidget* parent = nullptr);

  void setValue(const QString& value, bool monospaced);
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] MiddleElidedLabel* valueLabel() const { return value_; }
  [[nodiscard]] bool isMonospaced() const { return monospaced_; }

 private:
  QLabel* title_;
  MiddleElidedLabel* value_;
  bool monospaced_ = false;
};

[[nodiscard]] DeviceInfoRow* deviceInfoRow(const QString& title, const QString& value,
                                           bool monospaced = false);

// A UTF-8 text of the device model as a label text.
[[nodiscard]] QString deviceText(std::string_view text);

}  // namespace clikora::ui
