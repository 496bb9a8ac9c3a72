#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/mouse_activity.hpp"
#include "ui/widgets/rounded_panel.hpp"

class QLabel;
class QVBoxLayout;

namespace clikora::ui {

// The corner radius of the activity page's tiles and log list.
inline constexpr qreal kActivityCornerRadius = 8.0;

// The colours of the activity page's symbols.
struct ActivityColors {
  [[nodiscard]] static QColor blue() { return {0x00, 0x7A, 0xFF}; }
  [[nodiscard]] static QColor red() { return {0xFF, 0x3B, 0x30}; }
  [[nodiscard]] static QColor green() { return {0x34, 0xC7, 0x59}; }
  [[nodiscard]] static QColor orange();
};

// One of the two totals: its symbol, the formatted value and its title.
class ActivityMetricCard final : public RoundedPanel {
  Q_OBJECT

 public:
  ActivityMetricCard(const QString& title, const QString& value, std::string_view icon,
                     const QColor& color, QWidget* parent = nullptr);

  [[nodiscard]] QString value() const;
  [[nodiscard]] const std::string& icon() const { return icon_; }
  [[nodiscard]] const QColor& color() const { return color_; }

 private:
  QLabel* value_;
  std::string icon_;
  QColor color_;
};

// One row of the recent log: what happened to which button and when, the gap
// to the press before and the debounce time in force.
class ActivityLogRow final : public QWidget {
  Q_OBJECT

 public:
  ActivityLogRow(const MouseActivityLogEntry& entry, const QString& timeText,
                 const QString& gapText, const QColor& color, QWidget* parent = nullptr);

  [[nodiscard]] const MouseActivityLogEntry& entry() const { return entry_; }
  [[nodiscard]] const QColor& color() const { return color_; }
  // The texts in reading order: kind, button, time, gap, debounce.
  [[nodiscard]] QStringList texts() const;

 private:
  MouseActivityLogEntry entry_;
  QColor color_;
};

// A counter row: the symbol in its colour, the title, and the count at the
// trailing edge.
[[nodiscard]] QWidget* activityCounterRow(const QString& title, std::int64_t value,
                                          std::string_view icon, const QColor& color);

}  // namespace clikora::ui
