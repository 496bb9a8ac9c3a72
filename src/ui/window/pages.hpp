#pragma once

namespace clikora::ui {

class ContentView;
class PageFrame;

// The page of each section, in its scrolling column under its header; the parts
// each page's own code draws come from page_slots.hpp.
PageFrame* makeFeaturesPage(ContentView& root);
PageFrame* makeGeneralPage(ContentView& root);
PageFrame* makeDevicesPage(ContentView& root);
PageFrame* makeActivityPage(ContentView& root);
PageFrame* makeAboutPage(ContentView& root);

}  // namespace clikora::ui
