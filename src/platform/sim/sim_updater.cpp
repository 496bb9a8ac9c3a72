#include "platform/sim/sim_updater.hpp"

#include <utility>

namespace clikora::sim {

SimUpdater::SimUpdater(std::shared_ptr<MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

void SimUpdater::start(std::weak_ptr<platform::UpdaterDelegate> delegate) {
  delegate_ = std::move(delegate);
  ++startCount_;
}

void SimUpdater::reportFound(std::string displayVersion) {
  mainQueue_->async([delegate = delegate_, version = std::move(displayVersion)] {
    if (auto strong = delegate.lock()) strong->updaterDidFindValidUpdate({version});
  });
}

void SimUpdater::reportNotFound(std::optional<std::string> error) {
  mainQueue_->async([delegate = delegate_, error = std::move(error)] {
    if (auto strong = delegate.lock()) strong->updaterDidNotFindUpdate(error);
  });
}

void SimUpdater::reportWillRelaunch() {
  mainQueue_->async([delegate = delegate_] {
    if (auto strong = delegate.lock()) strong->updaterWillRelaunchApplication();
  });
}

}  // namespace clikora::sim
