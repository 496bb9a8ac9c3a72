#pragma once

#include <string>

#include "base/json.hpp"

namespace clikora {

// What the application core asks of the analytics client: set-up at launch, usage
// events, screen views, handled failures, the user's on/off choice and a send of
// what is pending when the application ends.
class Analytics {
 public:
  using Properties = json::Value;

  virtual ~Analytics() = default;
  virtual void setup() = 0;
  virtual void capture(std::string event, Properties properties) = 0;
  virtual void screen(std::string name) = 0;
  virtual void captureException(std::string type, std::string value, Properties properties) = 0;
  virtual void setAnalyticsEnabled(bool enabled) = 0;
  virtual void flush() = 0;
};

}  // namespace clikora
