#pragma once

class QWidget;

namespace clikora::ui {

class ContentView;
class PageFrame;

// The parts of the pages that the shell places but does not draw. Each is defined
// in its own file, named beside it; the shell calls each once, when it builds the
// pages, and takes ownership of what it returns. Every page reads the models and
// the view state through `root`.

// Features page (the shell draws its header, banner and the card boxes).
QWidget* makeProfileHeaderActions(ContentView& root);         // features/profile_header_actions.cpp
QWidget* makeFixDoubleClicksCardContent(ContentView& root);   // features/fix_double_clicks_card.cpp
QWidget* makeZoomCardContent(ContentView& root);              // features/zoom_card.cpp
QWidget* makeSmoothScrollCardContent(ContentView& root);      // features/smooth_scroll_card.cpp
QWidget* makeHorizontalScrollCardContent(ContentView& root);  // features/horizontal_scroll_card.cpp
QWidget* makeSafariNavigationCardContent(ContentView& root);  // features/safari_navigation_card.cpp

// Devices page: the header's actions, then everything below the header.
QWidget* makeDevicesHeaderActions(ContentView& root);      // devices/devices_page.cpp
void fillDevicesPage(ContentView& root, PageFrame& page);  // devices/devices_page.cpp

// General page: below its header and the permission banner.
void fillGeneralPage(ContentView& root, PageFrame& page);  // window/general_page.cpp
// About page: below its header.
void fillAboutPage(ContentView& root, PageFrame& page);  // window/about_page.cpp
// Activity page: the header's actions ("Reset"), then everything below the header.
QWidget* makeActivityHeaderActions(ContentView& root);      // window/activity_page.cpp
void fillActivityPage(ContentView& root, PageFrame& page);  // window/activity_page.cpp

}  // namespace clikora::ui
