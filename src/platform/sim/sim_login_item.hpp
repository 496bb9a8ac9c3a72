#pragma once

#include <optional>
#include <string>

#include "platform/login_item.hpp"

namespace clikora::sim {

// A login item as a small state machine: registering makes it enabled (or
// waiting for approval while the test says approval is needed), unregistering
// makes it not registered. Each operation fails with the test's error text while
// one is set, leaving the state unchanged.
class SimLoginItem final : public platform::LoginItem {
 public:
  explicit SimLoginItem(platform::LoginItemStatus status = platform::LoginItemStatus::notRegistered)
      : status_(status) {}

  [[nodiscard]] platform::LoginItemStatus status() const override { return status_; }
  std::optional<std::string> registerItem() override;
  std::optional<std::string> unregisterItem() override;

  void setStatus(platform::LoginItemStatus status) { status_ = status; }
  void setRequiresApproval(bool requiresApproval) { requiresApproval_ = requiresApproval; }
  void setRegisterError(std::optional<std::string> error) { registerError_ = std::move(error); }
  void setUnregisterError(std::optional<std::string> error) { unregisterError_ = std::move(error); }

  [[nodiscard]] int registerCount() const { return registerCount_; }
  [[nodiscard]] int unregisterCount() const { return unregisterCount_; }

 private:
  platform::LoginItemStatus status_;
  bool requiresApproval_ = false;
  std::optional<std::string> registerError_;
  std::optional<std::string> unregisterError_;
  int registerCount_ = 0;
  int unregisterCount_ = 0;
};

}  // namespace clikora::sim
