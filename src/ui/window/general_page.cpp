// Stand-in until the page's cards are built: the shell's header only.
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

void fillGeneralPage(ContentView& /*root*/, PageFrame& /*page*/) {}

}  // namespace clikora::ui
