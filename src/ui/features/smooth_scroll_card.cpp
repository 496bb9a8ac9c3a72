// Stand-in until the card's own content is built: its title only.
#include <QLabel>

#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeSmoothScrollCardContent(ContentView& /*root*/) {
  auto* title = new QLabel(QStringLiteral("Smooth Scroll"));
  title->setFont(textFont(TextStyle::headline));
  return title;
}

}  // namespace clikora::ui
