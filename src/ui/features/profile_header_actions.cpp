/*
 * Supplies the header actions as a new profile switcher bound to the root view.
 */
#include "ui/features/profile_switcher.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeProfileHeaderActions(ContentView& root) {
  return new ProfileSwitcher(root);
}

}  // namespace clikora::ui
