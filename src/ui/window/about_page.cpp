/*
 * Fills the About page by collecting the update manager, bundle, main queue, URL opener and image
 * lookup from the content view for addAboutCards.
 */
#include "ui/window/about_cards.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

void fillAboutPage(ContentView& root, PageFrame& page) {
  addAboutCards(page, AboutPageServices{root.softwareUpdateManager(), root.models().bundle.get(),
                                        root.mainQueue(), root.urlOpener(), root.imageLookup()});
}

}  // namespace clikora::ui
