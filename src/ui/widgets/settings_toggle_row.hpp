#pragma once

#include <QWidget>

class QLabel;

namespace clikora::ui {

class Switch;

// A row with a title, an optional explanation under it, and a switch at the
// trailing edge. Only the switch changes the setting: a click on it emits
// toggled(bool); setOn() from code emits nothing. An empty explanation shows no
// second line.
class SettingsToggleRow final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsToggleRow(const QString& title, const QString& subtitle = {},
                             QWidget* parent = nullptr);

  [[nodiscard]] Switch* toggle() const { return switch_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
  [[nodiscard]] bool isOn() const;
  void setOn(bool on);

 Q_SIGNALS:
  void toggled(bool on);

 private:
  QLabel* title_;
  QLabel* subtitle_;
  Switch* switch_;
};

}  // namespace clikora::ui
