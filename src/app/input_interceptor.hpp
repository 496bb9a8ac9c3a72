#pragma once

#include <utility>

#include "input/mouse_interceptor.hpp"

namespace clikora {

// What the central model asks of the input interceptor: start it with the whole
// configuration (answering whether its taps now run), stop it, start and end button
// recording, and deliver activity events.
class InputInterceptor {
 public:
  virtual ~InputInterceptor() = default;
  virtual bool start(const MouseInterceptorConfiguration& configuration) = 0;
  virtual void stop() = 0;
  virtual void startDetection(MouseInterceptor::DetectionCompletion completion) = 0;
  virtual void stopDetection() = 0;
  virtual void setActivityHandler(MouseInterceptor::ActivityHandler handler) = 0;
};

// The interceptor itself behind that interface.
class MouseInterceptorControl final : public InputInterceptor {
 public:
  explicit MouseInterceptorControl(MouseInterceptor& interceptor) : interceptor_(interceptor) {}

  bool start(const MouseInterceptorConfiguration& configuration) override {
    return interceptor_.start(configuration);
  }
  void stop() override { interceptor_.stop(); }
  void startDetection(MouseInterceptor::DetectionCompletion completion) override {
    interceptor_.startDetection(std::move(completion));
  }
  void stopDetection() override { interceptor_.stopDetection(); }
  void setActivityHandler(MouseInterceptor::ActivityHandler handler) override {
    interceptor_.setActivityHandler(std::move(handler));
  }

 private:
  MouseInterceptor& interceptor_;
};

}  // namespace clikora
