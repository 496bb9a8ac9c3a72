/*
 * Carries out the simulated login item's two operations: each counts the call first, then either
 * returns the set error, leaving the status unchanged, or moves the status.
 */
#include "platform/sim/sim_login_item.hpp"

namespace clikora::sim {

std::optional<std::string> SimLoginItem::registerItem() {
  ++registerCount_;
  if (registerError_) return registerError_;
  status_ = requiresApproval_ ? platform::LoginItemStatus::requiresApproval
                              : platform::LoginItemStatus::enabled;
  return std::nullopt;
}

std::optional<std::string> SimLoginItem::unregisterItem() {
  ++unregisterCount_;
  if (unregisterError_) return unregisterError_;
  status_ = platform::LoginItemStatus::notRegistered;
  return std::nullopt;
}

}  // namespace clikora::sim
