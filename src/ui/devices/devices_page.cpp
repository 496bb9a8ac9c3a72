// Stand-in until the device list and card are built: an empty page under its header.
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"

namespace clikora::ui {

QWidget* makeDevicesHeaderActions(ContentView& /*root*/) {
  return nullptr;
}

void fillDevicesPage(ContentView& /*root*/, PageFrame& /*page*/) {}

}  // namespace clikora::ui
