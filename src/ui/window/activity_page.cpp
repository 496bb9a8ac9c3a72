/*
 * Builds the activity page from the root view: a reset button for the page header and the cards
 * for its body, each given the app state and the main queue.
 */
#include <QAbstractButton>

#include "ui/window/activity_cards.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeActivityHeaderActions(ContentView& root) {
  return makeActivityResetButton(root.appState(), root.mainQueue());
}

void fillActivityPage(ContentView& root, PageFrame& page) {
  addActivityCards(page, root.appState(), root.mainQueue());
}

}  // namespace clikora::ui
