/*
 * Keeps the presented state of the user's update check in a shared published value. beginUserCheck
 * opens a check, and finishUserCheck closes it through a weak reference, so an answer that arrives
 * after the updater is gone is ignored.
 */
#include "platform/updater.hpp"

namespace clikora::platform {

using Phase = UserUpdateCheck::Phase;

bool Updater::beginUserCheck(const std::string& currentVersion) {
  UserUpdateCheck next = userCheck_->get();
  // request grows on every ask, even one that joins a running check: request 3 while checking
  // becomes 4 with phase and versions unchanged.
  ++next.request;
  const bool running = next.phase == Phase::checking;
  // A fresh check clears foundVersion and failure left over from the previous outcome.
  if (!running) next = UserUpdateCheck{Phase::checking, next.request, currentVersion, {}, {}};
  userCheck_->set(std::move(next));
  return !running;
}

void Updater::presentNotConfigured(const std::string& currentVersion) {
  userCheck_->set(
      UserUpdateCheck{Phase::notConfigured, userCheck_->get().request + 1, currentVersion, {}, {}});
}

void Updater::finishUserCheck(const std::weak_ptr<UserCheckState>& state,
                              const std::optional<std::string>& found,
                              const std::optional<std::string>& error) {
  const auto strong = state.lock();
  // Only a running check is finished; an answer arriving after presentNotConfigured or after an
  // earlier outcome is dropped.
  if (!strong || strong->get().phase != Phase::checking) return;
  UserUpdateCheck next = strong->get();
  // A found version wins over an error when both are given.
  if (found) {
    next.phase = Phase::updateFound;
    next.foundVersion = *found;
  } else if (error) {
    next.phase = Phase::failed;
    next.failure = *error;
  } else {
    next.phase = Phase::upToDate;
  }
  strong->set(std::move(next));
}

}  // namespace clikora::platform
