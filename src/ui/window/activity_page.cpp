// Stand-in until the statistics and the log are built: the shell's header only.
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeActivityHeaderActions(ContentView& /*root*/) {
  return nullptr;
}

void fillActivityPage(ContentView& /*root*/, PageFrame& /*page*/) {}

}  // namespace clikora::ui
