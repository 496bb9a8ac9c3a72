/*
 * Records what the application under test asks of the platform, and its user-facing methods send
 * the delegate the callbacks the platform would. Each delegate call first locks the weak pointer,
 * so a delegate that is gone gets nothing and reopen returns false.
 */
#include "platform/sim/sim_application.hpp"

namespace clikora::sim {

void SimApplication::setActivationPolicy(platform::ActivationPolicy policy) {
  policy_ = policy;
  policyLog_.push_back(policy);
}

void SimApplication::activate(bool ignoringOtherApps) {
  activations_.push_back(ignoringOtherApps);
  // Activating also clears the hidden flag, without a callback to the delegate.
  hidden_ = false;
}

std::vector<std::shared_ptr<platform::Window>> SimApplication::windows() const {
  return {windows_.begin(), windows_.end()};
}

void SimApplication::openWindowScene(platform::WindowScene scene) {
  scene_ = scene;
  sceneWindow_ = std::make_shared<SimWindow>();
  windows_.push_back(sceneWindow_);
  // The root view learns of its window before the window is shown, so viewDidMoveToWindow comes
  // before viewDidAppear.
  if (scene.rootView) scene.rootView->viewDidMoveToWindow(sceneWindow_);
  showSceneWindow();
}

void SimApplication::showSceneWindow() {
  if (!sceneWindow_) return;
  sceneWindow_->setVisible(true);
  if (scene_ && scene_->rootView) scene_->rootView->viewDidAppear();
}

void SimApplication::finishLaunching() {
  if (auto listener = delegate()) listener->applicationDidFinishLaunching();
}

bool SimApplication::reopen() {
  bool hasVisibleWindows = false;
  // Every window counts, including those added by addWindow, not only the scene window.
  for (const auto& window : windows_) hasVisibleWindows = hasVisibleWindows || window->isVisible();
  auto listener = delegate();
  return listener && listener->applicationShouldHandleReopen(hasVisibleWindows);
}

void SimApplication::hide() {
  hidden_ = true;
  if (auto listener = delegate()) listener->applicationDidHide();
}

void SimApplication::unhide() {
  hidden_ = false;
  if (auto listener = delegate()) listener->applicationDidUnhide();
}

void SimApplication::terminate() {
  ++terminateCount_;
  if (auto listener = delegate()) listener->applicationWillTerminate();
}

}  // namespace clikora::sim
