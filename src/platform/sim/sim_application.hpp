#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/application.hpp"
#include "platform/sim/sim_window.hpp"

namespace clikora::sim {

// The application as the test drives it: it records the presentation, the
// activations and the appearances it is given, keeps a list of windows, and its
// user* methods send the delegate what the platform would.
class SimApplication final : public platform::Application {
 public:
  // platform::Application
  void setDelegate(std::weak_ptr<platform::ApplicationDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  [[nodiscard]] platform::ActivationPolicy activationPolicy() const override { return policy_; }
  void setActivationPolicy(platform::ActivationPolicy policy) override;
  void activate(bool ignoringOtherApps) override;
  [[nodiscard]] bool isHidden() const override { return hidden_; }
  void setAppearance(std::optional<platform::Appearance> appearance) override {
    appearanceLog_.push_back(appearance);
  }
  [[nodiscard]] std::vector<std::shared_ptr<platform::Window>> windows() const override;
  void setMenuCommands(std::vector<platform::MenuCommand> commands) override {
    menuCommands_ = std::move(commands);
  }
  // Makes a visible SimWindow for the scene, places the root view in it and shows it.
  void openWindowScene(platform::WindowScene scene) override;
  // Records the request and tells the delegate, as the platform does on quitting.
  void terminate() override;
  void showNotice(const std::string& title, const std::string& text) override {
    notices_.push_back(title + ": " + text);
  }

  // Acting as the platform and the user.
  void finishLaunching();
  bool reopen();
  void hide();
  void unhide();
  // Shows the scene's window again, as the platform does when it brings it back.
  void showSceneWindow();

  // Set-up and inspection.
  void addWindow(std::shared_ptr<SimWindow> window) { windows_.push_back(std::move(window)); }
  [[nodiscard]] const std::vector<platform::ActivationPolicy>& policyLog() const {
    return policyLog_;
  }
  [[nodiscard]] const std::vector<bool>& activations() const { return activations_; }
  [[nodiscard]] const std::vector<std::optional<platform::Appearance>>& appearanceLog() const {
    return appearanceLog_;
  }
  [[nodiscard]] const std::vector<platform::MenuCommand>& menuCommands() const {
    return menuCommands_;
  }
  [[nodiscard]] int terminateCount() const { return terminateCount_; }
  // Each notice shown, as "title: text".
  [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }
  [[nodiscard]] std::shared_ptr<SimWindow> sceneWindow() const { return sceneWindow_; }
  [[nodiscard]] const std::optional<platform::WindowScene>& scene() const { return scene_; }

 private:
  std::shared_ptr<platform::ApplicationDelegate> delegate() const { return delegate_.lock(); }

  std::weak_ptr<platform::ApplicationDelegate> delegate_;
  platform::ActivationPolicy policy_ = platform::ActivationPolicy::regular;
  std::vector<platform::ActivationPolicy> policyLog_;
  std::vector<bool> activations_;
  bool hidden_ = false;
  std::vector<std::optional<platform::Appearance>> appearanceLog_;
  std::vector<std::shared_ptr<SimWindow>> windows_;
  std::vector<platform::MenuCommand> menuCommands_;
  std::optional<platform::WindowScene> scene_;
  std::shared_ptr<SimWindow> sceneWindow_;
  int terminateCount_ = 0;
  std::vector<std::string> notices_;
};

}  // namespace clikora::sim
