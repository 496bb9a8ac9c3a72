#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/observable.hpp"

namespace clikora::platform {

// An update that the updater found.
struct UpdateItem {
  std::string displayVersionString;
  bool operator==(const UpdateItem&) const = default;
};

// What the updater presents of the check the user started last: first that it is
// checking, then how the check ended.
struct UserUpdateCheck {
  enum class Phase {
    idle,           // the user has not asked yet
    checking,       // the check is running
    upToDate,       // no newer version exists
    updateFound,    // `foundVersion` is newer than the running version
    failed,         // the check could not be made; `failure` says why
    notConfigured,  // this build has no source of updates
  };

  Phase phase = Phase::idle;
  // Counts the user's asks. Each ask brings the presentation forward again, also
  // when it joins a check that is still running.
  int request = 0;
  std::string currentVersion;  // the running version; empty when unknown
  std::string foundVersion;
  std::string failure;  // in words a user reads, free of secrets

  bool operator==(const UserUpdateCheck&) const = default;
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
// either for a silent background probe or for a check the user started. Answers
// arrive through the delegate, which is held weakly. A check the user started is
// also presented: `userCheck()` follows it from checking to its outcome, and the
// program's user interface shows that as the updater's own window.
class Updater {
 public:
  using UserCheckState = Published<UserUpdateCheck>;

  Updater() = default;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  virtual ~Updater() = default;

  virtual void start(std::weak_ptr<UpdaterDelegate> delegate) = 0;
  virtual void checkForUpdateInformation() = 0;
  virtual void checkForUpdates() = 0;

  // The check the user started last. Changes on the main queue; only the updater
  // sets it.
  [[nodiscard]] UserCheckState& userCheck() { return *userCheck_; }

 protected:
  // Presents a new ask of the user. Starts presenting a running check and answers
  // true, unless one is running already: that check then answers this ask too,
  // and the answer is false.
  bool beginUserCheck(const std::string& currentVersion);
  // Presents at once that this build has no source of updates.
  void presentNotConfigured(const std::string& currentVersion);
  // The presented state, for answers that may arrive after the updater is gone.
  [[nodiscard]] std::weak_ptr<UserCheckState> userCheckState() const { return userCheck_; }
  // Ends the running check in `state`, if it still exists and a check is running:
  // found an update, failed with `error`, or else up to date.
  static void finishUserCheck(const std::weak_ptr<UserCheckState>& state,
                              const std::optional<std::string>& found,
                              const std::optional<std::string>& error);

 private:
  std::shared_ptr<UserCheckState> userCheck_ = std::make_shared<UserCheckState>();
};

}  // namespace clikora::platform
