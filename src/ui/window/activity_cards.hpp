#pragma once

#include <memory>

#include "base/task_queue.hpp"

class QAbstractButton;

namespace clikora {
class AppState;
}  // namespace clikora

namespace clikora::ui {

class PageFrame;

// The Activity header's "Reset" button: empties the statistics, and is disabled
// while they are empty. The model must outlive the button.
[[nodiscard]] QAbstractButton* makeActivityResetButton(AppState& appState,
                                                       std::shared_ptr<MainQueue> mainQueue);

// Appends the Activity page's cards below its header: while the statistics are
// empty, one card saying so; otherwise the click-debounce totals with a counter
// per recorded button kind, and the recent log of those kinds. Rebuilt whenever
// the statistics or the recorded buttons change. The model must outlive the page.
void addActivityCards(PageFrame& page, AppState& appState, std::shared_ptr<MainQueue> mainQueue);

}  // namespace clikora::ui
