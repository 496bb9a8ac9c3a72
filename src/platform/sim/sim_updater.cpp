/*
 * Records the updater's calls and delivers the test's answers to the delegate on the main queue.
 */
#include "platform/sim/sim_updater.hpp"

#include <utility>

namespace clikora::sim {

SimUpdater::SimUpdater(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

void SimUpdater::start(std::weak_ptr<platform::UpdaterDelegate> delegate) {
  delegate_ = std::move(delegate);
  ++startCount_;
}

void SimUpdater::checkForUpdates() {
  ++userCheckCount_;
  // When configured, a user check begins with the current version; otherwise presentNotConfigured
  // gets it.
  if (configured_) {
    beginUserCheck(currentVersion_);
  } else {
    presentNotConfigured(currentVersion_);
  }
}

void SimUpdater::reportFound(std::string displayVersion) {
  mainQueue_->async(
      [delegate = delegate_, userCheck = userCheckState(), version = std::move(displayVersion)] {
        finishUserCheck(userCheck, version, std::nullopt);
        if (auto strong = delegate.lock()) strong->updaterDidFindValidUpdate({version});
      });
}

void SimUpdater::reportNotFound(std::optional<std::string> error) {
  mainQueue_->async([delegate = delegate_, userCheck = userCheckState(), error = std::move(error)] {
    finishUserCheck(userCheck, std::nullopt, error);
    if (auto strong = delegate.lock()) strong->updaterDidNotFindUpdate(error);
  });
}

void SimUpdater::reportWillRelaunch() {
  mainQueue_->async([delegate = delegate_] {
    if (auto strong = delegate.lock()) strong->updaterWillRelaunchApplication();
  });
}

}  // namespace clikora::sim
