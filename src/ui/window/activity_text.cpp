/*
 * Turns recorded mouse activity into what the activity page shows. It narrows the targeted buttons
 * to distinct activity kinds and keeps only the log entries of those kinds. It also formats
 * counts, times of day, click gaps and debounce settings as text.
 */
#include "ui/window/activity_text.hpp"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace clikora::ui {

std::vector<MouseActivityButton> selectedActivityButtons(
    const std::vector<TargetButton>& targetedButtons) {
  std::vector<MouseActivityButton> kinds;
  for (const TargetButton& button : targetedButtons) {
    const auto kind = resolveMouseActivityButton(button);
    // A linear search keeps the first-seen order without ordering or hashing the kinds, so two
    // targets that resolve to the same kind give one entry. Targets that resolve to no kind are
    // skipped.
    if (kind && std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) kinds.push_back(*kind);
  }
  return kinds;
}

std::vector<MouseActivityLogEntry> selectedActivityLogs(
    const MouseActivityStats& stats, const std::vector<MouseActivityButton>& buttons) {
  std::vector<MouseActivityLogEntry> shown;
  // copy_if keeps the log's own order. An empty button list gives an empty result.
  std::copy_if(stats.logs.begin(), stats.logs.end(), std::back_inserter(shown),
               [&buttons](const MouseActivityLogEntry& entry) {
                 return std::find(buttons.begin(), buttons.end(), entry.button) != buttons.end();
               });
  return shown;
}

QString formattedCount(std::int64_t count) {
  // A default-constructed QLocale uses the application's default locale at the time of the call,
  // so the grouping follows that locale.
  return QLocale().toString(static_cast<qint64>(count));
}

QString activityLogTimeText(Date date) {
  // Rounded to the millisecond: stored dates are seconds in a double, which may
  // fall a hair short of the millisecond they were taken at.
  const auto milliseconds = static_cast<qint64>(std::llround(date.unixSeconds() * 1000.0));
  // fromMSecsSinceEpoch gives local time. HH is 24-hour and zzz is always three digits, so 45 ms
  // shows as .045.
  return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString activityGapText(std::optional<std::int64_t> gapMs) {
  // An absent gap means the entry has no earlier click to measure from.
  if (!gapMs) return QStringLiteral("First click");
  return QString::number(*gapMs) + QStringLiteral(" ms");
}

QString activityDebounceText(std::int64_t debounceTimeMs) {
  return QStringLiteral("debounce ") + QString::number(debounceTimeMs) + QStringLiteral(" ms");
}

}  // namespace clikora::ui
