#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/task_queue.hpp"
#include "platform/updater.hpp"

namespace clikora::sim {

// An updater that only records what it was asked; the test fires its answers,
// which are delivered to the delegate on the main queue like a real updater's
// and end the check the user started, if one runs. Made not configured, it
// answers each user check at once that this build has no source of updates.
class SimUpdater final : public platform::Updater {
 public:
  explicit SimUpdater(std::shared_ptr<MainQueue> mainQueue);

  void start(std::weak_ptr<platform::UpdaterDelegate> delegate) override;
  void checkForUpdateInformation() override { ++backgroundProbeCount_; }
  void checkForUpdates() override;

  void setConfigured(bool configured) { configured_ = configured; }
  // The running version that user checks present; empty: unknown.
  void setCurrentVersion(std::string version) { currentVersion_ = std::move(version); }

  [[nodiscard]] int startCount() const { return startCount_; }
  [[nodiscard]] int backgroundProbeCount() const { return backgroundProbeCount_; }
  [[nodiscard]] int userCheckCount() const { return userCheckCount_; }

  void reportFound(std::string displayVersion);
  void reportNotFound(std::optional<std::string> error = std::nullopt);
  void reportWillRelaunch();

 private:
  std::shared_ptr<MainQueue> mainQueue_;
  std::weak_ptr<platform::UpdaterDelegate> delegate_;
  int startCount_ = 0;
  int backgroundProbeCount_ = 0;
  int userCheckCount_ = 0;
  bool configured_ = true;
  std::string currentVersion_;
};

}  // namespace clikora::sim
