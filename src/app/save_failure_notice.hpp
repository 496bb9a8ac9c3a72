#pragma once

#include <memory>
#include <optional>

#include "base/observable.hpp"
#include "base/task_queue.hpp"
#include "platform/user_defaults.hpp"

namespace clikora {

// Whether the user is to be told that their settings could not be saved. The
// store says how each save ended, on its own thread; on the main queue a failed
// save becomes `failure`, which the window shows, unless a failure has been told
// already and no save has succeeded since. A save that succeeds takes back a
// failure still shown or waiting to be: the settings are stored after all. The
// store itself keeps trying with each change. Main thread only.
class SaveFailureNotice final : public ObservableObject {
 public:
  // Listens to the store's saves until destroyed; the store outlives it.
  static std::shared_ptr<SaveFailureNotice> make(std::shared_ptr<platform::UserDefaults> defaults,
                                                 std::shared_ptr<MainQueue> mainQueue);
  ~SaveFailureNotice() override;
  SaveFailureNotice(const SaveFailureNotice&) = delete;
  SaveFailureNotice& operator=(const SaveFailureNotice&) = delete;

  // The failure to tell the user of; none when there is nothing to tell.
  Published<std::optional<platform::SaveFailure>> failure{this, std::nullopt};

  // The user has read the failure: it goes, and no later failure is told until a
  // save has succeeded.
  void acknowledge();

 private:
  explicit SaveFailureNotice(std::shared_ptr<platform::UserDefaults> defaults);
  void saveEnded(const std::optional<platform::SaveFailure>& outcome);

  std::shared_ptr<platform::UserDefaults> defaults_;
  // Set once a failure is told, until a save succeeds.
  bool told_ = false;
};

}  // namespace clikora
