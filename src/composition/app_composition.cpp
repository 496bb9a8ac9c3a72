/*
 * Builds the running program: it picks real or simulated platform services, hands their parts to
 * the analytics tracker, the input pipeline and the vendor drivers, and wraps everything in the
 * application entry along with factories for its device manager, tray icon and window. The
 * initializer list follows member order, so services_ exists before analytics_, the scroll engine
 * before the interceptor, and the interceptor before its control. In main, launch() runs before
 * the event loop starts and shutDown() after it returns.
 */
#include "composition/app_composition.hpp"

#include <QApplication>
#include <QTimer>
#include <string>
#include <utility>

#include "base/clock.hpp"
#include "base/thread_serial_queue.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_manager.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "services/posthog_tracker.hpp"
#include "ui/menubar/qt_status_item.hpp"
#include "ui/window/content_view.hpp"

namespace clikora {
namespace {

// Each call makes a new queue with its own worker thread, so every component that calls this
// factory gets a separate thread.
std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) {
  return std::make_shared<ThreadSerialQueue>(std::move(label));
}

// Only the real Linux set takes the application, which it uses to show messages to the user.
PlatformServices makeServices(AppComposition::Platform platform,
                              const std::shared_ptr<MainQueue>& mainQueue,
                              platform::QtApplication& application) {
  return platform == AppComposition::Platform::simulated ? simulatedServices(mainQueue)
                                                         : linuxServices(mainQueue, application);
}

// The tracker is process-wide: it is configured once from these services, and the shared instance
// is returned so analytics_ can bind to it. A simulated run leaves analyticsBundle empty.
PostHogTracker& configuredTracker(const PlatformServices& services) {
  PostHogTracker::Dependencies dependencies;
  dependencies.httpClient = services.httpClient;
  dependencies.bundle = services.analyticsBundle;
  dependencies.defaults = services.defaults;
  dependencies.osVersion = services.osVersion;
  PostHogTracker::configureShared(std::move(dependencies));
  return PostHogTracker::shared();
}

// Every Razer mouse on Bluetooth LE is served by one transport, made when the
// first of them is read; none without a radio.
std::shared_ptr<RazerBluetoothTransportSource> razerBluetoothSource(
    const PlatformServices& services) {
  // With no Bluetooth factory there is no transport source, and the vendor drivers get a null
  // source.
  if (!services.bluetooth) return nullptr;
  // A queue factory is passed rather than a queue, so no worker thread is started here.
  return std::make_shared<RazerBluetoothTransportSource>(
      services.bluetooth, [] { return makeSerialQueue("com.orvane.Presswick.razerBluetooth"); });
}

}  // namespace

AppComposition::AppComposition(QApplication& qtApplication, Platform platform)
    : qtApplication_(qtApplication),
      mainQueue_(std::make_shared<platform::QtMainQueue>()),
      application_(qtApplication),
      services_(makeServices(platform, mainQueue_, application_)),
      analytics_(configuredTracker(services_)),
      smoothScroll_(SmoothScrollEngineServices{*services_.events, SystemClock::shared(),
                                               displayLinks_, makeSerialQueue}),
      interceptor_(MouseInterceptorServices{*services_.events, *services_.frontmostApplication,
                                            SystemClock::shared(), *mainQueue_, makeSerialQueue,
                                            smoothScroll_, analytics_}),
      interceptorControl_(interceptor_),
      vendorDrivers_(razerBluetoothSource(services_)) {
  // The factory captures this and reads services_ and mainQueue_, so it must not be called once
  // the composition is gone.
  auto makeMouseDeviceManager = [this] {
    return std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        *services_.defaults, mainQueue_, SystemClock::shared(), *services_.hidDevices,
        makeSerialQueue, DeviceCatalog::bundled(*services_.bundle)});
  };
  // The tray icon; a tray host that starts later still gets it.
  auto makeStatusItem = []() -> std::unique_ptr<platform::StatusItem> {
    return std::make_unique<ui::QtStatusItem>();
  };
  auto makeRootView = [](const RootViewModels& models) -> std::shared_ptr<platform::RootView> {
    return std::make_shared<ui::ContentView>(models);
  };
  // app_ is made in the body, after every member it refers to; as the last member, it is also
  // destroyed first.
  app_ = std::make_unique<TapwellApp>(AppEnvironment{
      services_.defaults, mainQueue_, SystemClock::shared(), application_, *services_.accessibility,
      *services_.loginItem, services_.updater, interceptorControl_, analytics_,
      makeMouseDeviceManager, makeStatusItem, services_.bundle, makeRootView});
}

AppComposition::~AppComposition() = default;

void AppComposition::launch() {
  app_->openScene();
  // Using application_ as the connection's context ends the connection together with it.
  QObject::connect(&qtApplication_, &QCoreApplication::aboutToQuit, &application_,
                   [this] { application_.willTerminate(); });
  // A zero-delay single shot fires only once the event loop runs, so finishLaunching comes after
  // the scene is open and after exec() has started.
  QTimer::singleShot(0, &application_, [this] { application_.finishLaunching(); });
}

// In a simulated run flushDefaults is left empty, so only the input pipeline is stopped.
void AppComposition::shutDown() {
  interceptor_.stop();
  interceptor_.stopDetection();
  // The settings reach the disk before the process ends.
  if (services_.flushDefaults) services_.flushDefaults();
}

}  // namespace clikora
