/*
 * Fills the General page by passing its frame, the app state and the main queue to
 * addGeneralSections.
 */
#include "ui/window/content_view.hpp"
#include "ui/window/general_sections.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

void fillGeneralPage(ContentView& root, PageFrame& page) {
  addGeneralSections(page, root.appState(), root.mainQueue());
}

}  // namespace clikora::ui
