// Stand-in until the profile switcher is built: no actions.
#include "ui/window/content_view.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeProfileHeaderActions(ContentView& /*root*/) {
  return nullptr;
}

}  // namespace clikora::ui
