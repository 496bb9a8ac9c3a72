#pragma once

#include <memory>
#include <optional>
#include <string>

namespace clikora::platform {

// An update that the updater found.
struct UpdateItem {
  std::string displayVersionString;
  bool operator==(const UpdateItem&) const = default;
};

// Receives the updater's answers. Every callback is delivered on the main queue.
class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  virtual void updaterDidFindValidUpdate(const UpdateItem& item) = 0;
  // `error` describes why the check failed, when it failed rather than found nothing.
  virtual void updaterDidNotFindUpdate(const std::optional<std::string>& error) = 0;
  // Called just before the updater relaunches the application to install an update.
  virtual void updaterWillRelaunchApplication() = 0;
};

// The software-update mechanism: started once with its delegate, then asked
// either for a silent background probe or for a check the user started (whose
// progress and outcome the updater presents itself). Answers arrive through the
// delegate, which is held weakly.
class Updater {
 public:
  Updater() = default;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  virtual ~Updater() = default;

  virtual void start(std::weak_ptr<UpdaterDelegate> delegate) = 0;
  virtual void checkForUpdateInformation() = 0;
  virtual void checkForUpdates() = 0;
};

}  // namespace clikora::platform
