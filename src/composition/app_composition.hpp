#pragma once

#include <memory>

#include "app/input_interceptor.hpp"
#include "app/posthog_analytics.hpp"
#include "app/tapwell_app.hpp"
#include "composition/platform_services.hpp"
#include "drivers/vendor_drivers.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/linux/frame_clock_display_link.hpp"
#include "platform/qt/qt_application.hpp"
#include "platform/qt/qt_main_queue.hpp"

class QApplication;

namespace clikora {

// The composition root: the one place that knows which platform a run uses and
// both the application core and its views. It makes the platform services (real
// or simulated), the analytics client, the input pipeline, the vendor drivers
// and the application entry with its device manager, status item and window,
// and owns them for the run. The program's entry point and the end-to-end tests
// both make it, so the program the user starts is the program the tests run.
//
// Its parts end in the reverse of the order they are made: the application (and
// with it the device manager and the drivers it bound) first, then the vendor
// drivers leave the driver registry, which ends the Razer Bluetooth transport
// (its thread, its Bluetooth connection) while the services it uses are still
// there, and the services last.
class AppComposition final {
 public:
  enum class Platform { linuxDesktop, simulated };

  AppComposition(QApplication& qtApplication, Platform platform);
  ~AppComposition();
  AppComposition(const AppComposition&) = delete;
  AppComposition& operator=(const AppComposition&) = delete;

  // Opens the scene (menu commands, status item, main window), tells the
  // application of its termination when the event loop is about to quit, and of
  // the finished launch once the event loop runs.
  void launch();
  // After the event loop: stops the input pipeline and writes pending settings.
  void shutDown();

  [[nodiscard]] platform::QtApplication& application() { return application_; }
  [[nodiscard]] TapwellApp& app() { return *app_; }
  [[nodiscard]] const std::shared_ptr<platform::QtMainQueue>& mainQueue() const {
    return mainQueue_;
  }
  // The simulated mice of a simulated run; none on the real platform.
  [[nodiscard]] const std::shared_ptr<sim::SimMouseFleet>& simulatedMice() const {
    return services_.simulatedMice;
  }

 private:
  QApplication& qtApplication_;
  std::shared_ptr<platform::QtMainQueue> mainQueue_;
  platform::QtApplication application_;
  PlatformServices services_;
  PostHogAnalytics analytics_;
  platform::FrameClockDisplayLinkFactory displayLinks_;
  DisplayLinkSmoothScrollEngine smoothScroll_;
  MouseInterceptor interceptor_;
  MouseInterceptorControl interceptorControl_;
  VendorDriverInstallation vendorDrivers_;
  std::unique_ptr<TapwellApp> app_;
};

}  // namespace clikora
