#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/observable.hpp"
#include "platform/updater.hpp"
#include "platform/user_defaults.hpp"
#include "services/main_window_visibility.hpp"

namespace clikora {

// Connects the program to the software updater: starts it when made and asks it
// once, silently, whether a newer version exists; publishes the version of an
// update it reports as found; lets the user start a full check; and, when an
// update is about to relaunch the program while the main window is visible,
// leaves the flag that makes the next launch open the window again.
//
// Made and used on the main thread; the updater delivers its answers there.
class SoftwareUpdateManager final : public ObservableObject {
 public:
  SoftwareUpdateManager(std::shared_ptr<platform::Updater> updater,
                        std::shared_ptr<platform::UserDefaults> defaults,
                        std::shared_ptr<const MainWindowVisibility> mainWindow);
  ~SoftwareUpdateManager() override;

  // The display version of the update last reported as found; none after a
  // report that there is no update.
  Published<std::optional<std::string>> availableVersion{this, std::nullopt};

  // A check the user started; the updater shows its own progress and outcome.
  void checkForUpdates();

  [[nodiscard]] platform::Updater& updaterController() { return *updater_; }

  // The updater's answers.
  void updaterDidFindValidUpdate(const platform::UpdateItem& item);
  void updaterDidNotFindUpdate(const std::optional<std::string>& error);
  void updaterWillRelaunchApplication();

 private:
  class Delegate;

  std::shared_ptr<platform::Updater> updater_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<const MainWindowVisibility> mainWindow_;
  std::shared_ptr<Delegate> delegate_;
};

}  // namespace clikora
