/*
 * Makes the notice and connects it to the store's save outcomes. Each outcome is moved from the
 * store's thread onto the main queue before it changes published state.
 */
#include "app/save_failure_notice.hpp"

#include <utility>

namespace clikora {

std::shared_ptr<SaveFailureNotice> SaveFailureNotice::make(
    std::shared_ptr<platform::UserDefaults> defaults, std::shared_ptr<MainQueue> mainQueue) {
  std::shared_ptr<SaveFailureNotice> notice(new SaveFailureNotice(std::move(defaults)));
  // Weak, so the handler held by the store does not keep the notice alive; a task queued after the
  // notice is gone does nothing.
  std::weak_ptr<SaveFailureNotice> weakNotice = notice;
  notice->defaults_->setSaveOutcomeHandler(
      [weakNotice,
       mainQueue = std::move(mainQueue)](const std::optional<platform::SaveFailure>& outcome) {
        mainQueue->async([weakNotice, outcome] {
          if (auto self = weakNotice.lock()) self->saveEnded(outcome);
        });
      });
  return notice;
}

SaveFailureNotice::SaveFailureNotice(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

SaveFailureNotice::~SaveFailureNotice() {
  defaults_->setSaveOutcomeHandler({});
}

void SaveFailureNotice::acknowledge() {
  // Assigns only when a failure is shown, so an already empty value is not set again.
  if (failure->has_value()) failure = std::nullopt;
}

void SaveFailureNotice::saveEnded(const std::optional<platform::SaveFailure>& outcome) {
  if (!outcome) {
    told_ = false;
    if (failure->has_value()) failure = std::nullopt;
    return;
  }
  // Fail, fail, succeed, fail: the first failure is shown, the second is not, the success clears
  // it, and the third is shown.
  if (told_) return;
  told_ = true;
  failure = outcome;
}

}  // namespace clikora
