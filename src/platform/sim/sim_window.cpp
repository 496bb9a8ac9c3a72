/*
 * Implements the simulated window's methods that log sizes, count calls or tell the delegate about
 * user actions.
 */
#include "platform/sim/sim_window.hpp"

namespace clikora::sim {

std::vector<platform::ViewController*> SimViewController::childViewControllers() {
  std::vector<platform::ViewController*> result;
  result.reserve(children.size());
  for (const auto& child : children) result.push_back(child.get());
  return result;
}

void SimWindow::setContentSize(platform::Size size) {
  contentSize_ = size;
  // Only program calls are logged. userResize changes the size without logging, so the log shows
  // just what the program asked for.
  contentSizeLog_.push_back(size);
}

std::optional<platform::Size> SimWindow::contentViewSize() const {
  if (!hasContentView_) return std::nullopt;
  return contentSize_;
}

void SimWindow::deminiaturize() {
  // Does nothing, and sends no notification, when the window is not miniaturized.
  if (!miniaturized_) return;
  miniaturized_ = false;
  if (auto listener = delegate()) listener->windowDidDeminiaturize();
}

void SimWindow::makeKeyAndOrderFront() {
  ++orderFrontCount_;
  visible_ = true;
}

bool SimWindow::sendToggleSidebarToFirstResponder() {
  if (!hasFirstResponder_) return false;
  ++firstResponderToggleCount_;
  return true;
}

void SimWindow::userClose() {
  // The delegate hears of the close while the window is still on screen.
  if (auto listener = delegate()) listener->windowWillClose();
  // Closing also clears miniaturized, so a closed window is neither visible nor minimized.
  visible_ = false;
  miniaturized_ = false;
}

void SimWindow::userMiniaturize() {
  miniaturized_ = true;
  if (auto listener = delegate()) listener->windowDidMiniaturize();
}

void SimWindow::userDeminiaturize() {
  deminiaturize();
}

void SimWindow::userResize(platform::Size size) {
  contentSize_ = size;
  // The delegate is told after the new size is stored, so it can read it back.
  if (auto listener = delegate()) listener->windowDidEndLiveResize();
}

}  // namespace clikora::sim
