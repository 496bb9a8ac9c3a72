#pragma once

#include <memory>

#include "base/task_queue.hpp"

namespace clikora {
class AppState;
}  // namespace clikora

namespace clikora::ui {

class PageFrame;

// Appends the General page's sections below its header and banner: "Appearance"
// (the theme), "System" (login item, status-bar icon), "Trackpad" and "Privacy".
// Each control writes its property of `appState`, which does the follow-up work,
// and shows the property's current value whenever the model changes. The model
// must outlive the page.
void addGeneralSections(PageFrame& page, AppState& appState, std::shared_ptr<MainQueue> mainQueue);

}  // namespace clikora::ui
