#include "services/software_update_manager.hpp"

#include <utility>

#include "settings/config.hpp"

namespace clikora {

// Forwards the updater's answers to the manager for as long as it exists; the
// updater holds it weakly.
class SoftwareUpdateManager::Delegate final : public platform::UpdaterDelegate {
 public:
  explicit Delegate(SoftwareUpdateManager* manager) : manager_(manager) {}

  void updaterDidFindValidUpdate(const platform::UpdateItem& item) override {
    manager_->updaterDidFindValidUpdate(item);
  }
  void updaterDidNotFindUpdate(const std::optional<std::string>& error) override {
    manager_->updaterDidNotFindUpdate(error);
  }
  void updaterWillRelaunchApplication() override { manager_->updaterWillRelaunchApplication(); }

 private:
  SoftwareUpdateManager* manager_;  // owns this delegate
};

SoftwareUpdateManager::SoftwareUpdateManager(std::shared_ptr<platform::Updater> updater,
                                             std::shared_ptr<platform::UserDefaults> defaults,
                                             std::shared_ptr<const MainWindowVisibility> mainWindow)
    : updater_(std::move(updater)),
      defaults_(std::move(defaults)),
      mainWindow_(std::move(mainWindow)),
      delegate_(std::make_shared<Delegate>(this)) {
  updater_->start(delegate_);
  updater_->checkForUpdateInformation();
}

SoftwareUpdateManager::~SoftwareUpdateManager() = default;

void SoftwareUpdateManager::checkForUpdates() {
  updater_->checkForUpdates();
}

void SoftwareUpdateManager::updaterDidFindValidUpdate(const platform::UpdateItem& item) {
  availableVersion = item.displayVersionString;
}

void SoftwareUpdateManager::updaterDidNotFindUpdate(const std::optional<std::string>& /*error*/) {
  availableVersion = std::nullopt;
}

void SoftwareUpdateManager::updaterWillRelaunchApplication() {
  if (!mainWindow_ || !mainWindow_->isWindowVisible()) return;
  // The defaults store saves each change before returning, so the flag is on
  // disk before the updater ends the process.
  defaults_->setBool(Config::restoreWindowAfterUpdateKey, true);
}

}  // namespace clikora
