#pragma once

#include "platform/accessibility.hpp"

namespace clikora::sim {

// A trust flag the test sets; counts the queries, the prompts that would have
// been shown (a prompt is shown only when asked for while not trusted) and the
// openings of the settings.
class SimAccessibility final : public platform::Accessibility {
 public:
  explicit SimAccessibility(bool trusted = false) : trusted_(trusted) {}

  [[nodiscard]] bool isProcessTrusted() const override { return trusted_; }
  bool isProcessTrusted(bool prompt) override {
    ++queryCount_;
    if (prompt && !trusted_) ++promptCount_;
    return trusted_;
  }

  void openSettings() override { ++openSettingsCount_; }

  void setTrusted(bool trusted) { trusted_ = trusted; }
  [[nodiscard]] int queryCount() const { return queryCount_; }
  [[nodiscard]] int promptCount() const { return promptCount_; }
  [[nodiscard]] int openSettingsCount() const { return openSettingsCount_; }

 private:
  bool trusted_;
  int queryCount_ = 0;
  int promptCount_ = 0;
  int openSettingsCount_ = 0;
};

}  // namespace clikora::sim
