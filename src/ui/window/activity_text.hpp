#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/date.hpp"
#include "settings/mouse_activity.hpp"
#include "settings/target_button.hpp"

namespace clikora::ui {

// The button kinds of the recorded buttons, each at its first occurrence, in
// list order; buttons of no kind are left out.
[[nodiscard]] std::vector<MouseActivityButton> selectedActivityButtons(
    const std::vector<TargetButton>& targetedButtons);
// The log entries (newest first) whose button is one of `buttons`.
[[nodiscard]] std::vector<MouseActivityLogEntry> selectedActivityLogs(
    const MouseActivityStats& stats, const std::vector<MouseActivityButton>& buttons);

// A count in the user's locale, grouped ("12,345" in English).
[[nodiscard]] QString formattedCount(std::int64_t count);
// The local time of day with milliseconds, "14:03:07.045".
[[nodiscard]] QString activityLogTimeText(Date date);
// "First click" without a gap, else plain digits and " ms" ("1234 ms").
[[nodiscard]] QString activityGapText(std::optional<std::int64_t> gapMs);
// "debounce " and plain digits and " ms" ("debounce 200 ms").
[[nodiscard]] QString activityDebounceText(std::int64_t debounceTimeMs);

}  // namespace clikora::ui
