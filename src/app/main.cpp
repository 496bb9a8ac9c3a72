// The program's entry point and composition root: it picks the platform (the
// real Linux services, or the simulated ones with --simulate), keeps one instance
// per user session, makes the services and runs the Qt event loop.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/input_interceptor.hpp"
#include "app/posthog_analytics.hpp"
#include "app/tapwell_app.hpp"
#include "base/clock.hpp"
#include "base/thread_serial_queue.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_manager.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "drivers/vendor_drivers.hpp"
#include "input/mouse_interceptor.hpp"
#include "input/smooth_scroll_engine.hpp"
#include "platform/linux/bluez_central.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/linux/evdev_event_system.hpp"
#include "platform/linux/file_user_defaults.hpp"
#include "platform/linux/frame_clock_display_link.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "platform/linux/linux_accessibility.hpp"
#include "platform/linux/linux_bundle.hpp"
#include "platform/linux/linux_updater.hpp"
#include "platform/linux/os_version.hpp"
#include "platform/linux/unknown_frontmost_application.hpp"
#include "platform/linux/xdg_login_item.hpp"
#include "platform/qt/qt_application.hpp"
#include "platform/qt/qt_main_queue.hpp"
#include "platform/qt/quit_on_signal.hpp"
#include "platform/qt/single_instance.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "platform/sim/sim_accessibility.hpp"
#include "platform/sim/sim_bluetooth.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/sim_events.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/sim_login_item.hpp"
#include "platform/sim/sim_updater.hpp"
#include "services/posthog_tracker.hpp"
#include "ui/menubar/qt_status_item.hpp"
#include "ui/window/content_view.hpp"

namespace clikora {
namespace {

// The operating-system services of one run, real or simulated.
struct PlatformServices {
  std::shared_ptr<platform::UserDefaults> defaults;
  // Writes pending settings to storage; empty when nothing is stored.
  std::function<void()> flushDefaults;
  std::shared_ptr<const platform::Bundle> bundle;  // none: analytics stay off
  std::shared_ptr<platform::HttpClient> httpClient;
  std::unique_ptr<platform::Accessibility> accessibility;
  std::unique_ptr<platform::LoginItem> loginItem;
  std::shared_ptr<platform::Updater> updater;
  std::unique_ptr<platform::EventSystem> events;
  std::unique_ptr<platform::FrontmostApplication> frontmostApplication;
  std::shared_ptr<platform::hid::ManagerFactory> hidDevices;
  std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth;  // none: no Bluetooth LE mice
  std::shared_ptr<sim::SimMouseFleet> simulatedMice;               // a simulated run's mice
  std::string osVersion;
};

PlatformServices linuxServices(const std::shared_ptr<MainQueue>& mainQueue,
                               platform::QtApplication& application) {
  PlatformServices services;
  auto defaults = std::make_shared<platform::FileUserDefaults>();
  services.flushDefaults = [defaults] { defaults->flush(); };
  services.defaults = defaults;
  auto bundle = std::make_shared<platform::LinuxBundle>();
  services.bundle = bundle;
  services.httpClient = std::make_shared<platform::CurlHttpClient>();
  platform::LinuxAccessibility::Options access;
  access.presenter = [&application](const std::string& message) {
    application.showMessage(QStringLiteral("Input access needed"), QString::fromStdString(message));
  };
  services.accessibility = std::make_unique<platform::LinuxAccessibility>(std::move(access));
  services.loginItem = std::make_unique<platform::XdgLoginItem>();
  services.updater = std::make_shared<platform::LinuxUpdater>(
      platform::LinuxUpdater::Options{platform::LinuxUpdater::configuredFeedURL(*bundle),
                                      bundle->infoValue("CFBundleShortVersionString").value_or(""),
                                      mainQueue, services.httpClient});
  services.events = std::make_unique<platform::EvdevEventSystem>(*mainQueue);
  services.frontmostApplication = std::make_unique<platform::UnknownFrontmostApplication>();
  services.hidDevices = std::make_shared<platform::HidrawManagerFactory>(mainQueue);
  // Nothing is asked of BlueZ until a Razer mouse on Bluetooth LE is first read.
  services.bluetooth = std::make_shared<platform::bluez::BluezCentralFactory>();
  services.osVersion = platform::operatingSystemVersionString();
  return services;
}

PlatformServices simulatedServices(const std::shared_ptr<MainQueue>& mainQueue) {
  PlatformServices services;
  services.defaults = std::make_shared<sim::MemoryUserDefaults>();
  services.accessibility = std::make_unique<sim::SimAccessibility>(true);
  services.loginItem = std::make_unique<sim::SimLoginItem>();
  services.updater = std::make_shared<sim::SimUpdater>(mainQueue);
  services.events = std::make_unique<sim::SimEventSystem>();
  services.frontmostApplication = std::make_unique<sim::SimFrontmostApplication>();
  auto hidDevices = std::make_shared<sim::SimHidRegistry>(mainQueue);
  auto bluetooth = std::make_shared<sim::SimBluetoothSystem>();
  // A simulated run starts with a small fleet of mice, one of each kind.
  services.simulatedMice = std::make_shared<sim::SimMouseFleet>(*hidDevices, bluetooth.get());
  services.bluetooth = bluetooth;
  services.hidDevices = hidDevices;
  services.osVersion = "Simulated";
  return services;
}

void printUsage() {
  std::cout << "Usage: clikora [--simulate]\n"
               "  --simulate  run against simulated system services (no input devices,\n"
               "              login item or settings file are touched)\n";
}

}  // namespace
}  // namespace clikora

// Sanitized builds: memory the desktop's system libraries keep until exit is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n";
}

int main(int argc, char** argv) {
  using namespace clikora;
  bool simulate = false;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--simulate") == 0) {
      simulate = true;
    } else if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0) {
      printUsage();
      return 0;
    } else {
      std::cerr << "clikora: unknown argument " << argv[index] << "\n";
      printUsage();
      return 2;
    }
  }

  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::cerr << "clikora: no display to show the window on; set DISPLAY or WAYLAND_DISPLAY, "
                 "or QT_QPA_PLATFORM=offscreen to run without one\n";
    return 1;
  }

  QApplication qtApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Clikora"));
  // Closing the window leaves the program running with its status item.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::SingleInstance instance(simulate ? QStringLiteral("clikora-simulate")
                                             : QStringLiteral("clikora"));
  switch (instance.claim()) {
    case platform::SingleInstance::Role::primary:
      break;
    case platform::SingleInstance::Role::secondary:
      std::cout << "Clikora is already running; its window has been brought forward.\n";
      return 0;
    case platform::SingleInstance::Role::failed:
      std::cerr << "clikora: cannot start: " << instance.errorText().toStdString() << "\n";
      return 1;
  }
  platform::installQuitOnSignals();

  auto mainQueue = std::make_shared<platform::QtMainQueue>();
  platform::QtApplication application(qtApplication);
  PlatformServices services =
      simulate ? simulatedServices(mainQueue) : linuxServices(mainQueue, application);

  PostHogTracker::Dependencies analyticsDependencies;
  analyticsDependencies.httpClient = services.httpClient;
  analyticsDependencies.bundle = services.bundle;
  analyticsDependencies.defaults = services.defaults;
  analyticsDependencies.osVersion = services.osVersion;
  PostHogTracker::configureShared(std::move(analyticsDependencies));
  PostHogAnalytics analytics(PostHogTracker::shared());

  auto makeSerialQueue = [](std::string label) -> std::shared_ptr<SerialQueue> {
    return std::make_shared<ThreadSerialQueue>(std::move(label));
  };
  platform::FrameClockDisplayLinkFactory displayLinks;
  DisplayLinkSmoothScrollEngine smoothScroll(SmoothScrollEngineServices{
      *services.events, SystemClock::shared(), displayLinks, makeSerialQueue});
  MouseInterceptor interceptor(MouseInterceptorServices{
      *services.events, *services.frontmostApplication, SystemClock::shared(), *mainQueue,
      makeSerialQueue, smoothScroll, analytics});
  MouseInterceptorControl interceptorControl(interceptor);

  if (services.simulatedMice)
    for (const auto& line : services.simulatedMice->description())
      std::cout << "Simulated mouse: " << line << "\n";
  // Every Razer mouse on Bluetooth LE is served by one transport, made when the
  // first of them is read. The drivers leave the registry when main ends, after the
  // application that reads them and before the services: the transport (its thread,
  // its Bluetooth connection) ends then, not among the statics after main returns.
  std::shared_ptr<RazerBluetoothTransportSource> razerBluetooth;
  if (services.bluetooth)
    razerBluetooth = std::make_shared<RazerBluetoothTransportSource>(
        services.bluetooth,
        [makeSerialQueue] { return makeSerialQueue("com.orvane.Presswick.razerBluetooth"); });
  const VendorDriverInstallation vendorDrivers(std::move(razerBluetooth));
  auto makeMouseDeviceManager = [&] {
    return std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
        *services.defaults, mainQueue, SystemClock::shared(), *services.hidDevices, makeSerialQueue,
        services.bundle ? DeviceCatalog::bundled(*services.bundle) : DeviceCatalog::empty()});
  };

  // The tray icon; when no tray host runs yet, Qt adds it once one appears.
  auto makeStatusItem = []() -> std::unique_ptr<platform::StatusItem> {
    return std::make_unique<ui::QtStatusItem>();
  };
  // The simulated platform has no installed bundle; its stand-in names a version.
  std::shared_ptr<const platform::Bundle> windowBundle =
      services.bundle ? services.bundle : std::make_shared<sim::SimBundle>();
  auto makeRootView = [](const RootViewModels& models) -> std::shared_ptr<platform::RootView> {
    return std::make_shared<ui::ContentView>(models);
  };
  TapwellApp app(AppEnvironment{services.defaults, mainQueue, SystemClock::shared(), application,
                                *services.accessibility, *services.loginItem, services.updater,
                                interceptorControl, analytics, makeMouseDeviceManager,
                                makeStatusItem, windowBundle, makeRootView});
  app.openScene();
  instance.setActivationHandler([&application] { application.reopen(); });
  QObject::connect(&qtApplication, &QCoreApplication::aboutToQuit,
                   [&application] { application.willTerminate(); });
  QTimer::singleShot(0, &qtApplication, [&application] { application.finishLaunching(); });

  std::cout << "Clikora is running" << (simulate ? " on the simulated platform" : "") << ".\n"
            << std::flush;
  const int status = QApplication::exec();
  interceptor.stop();
  interceptor.stopDetection();
  // The settings reach the disk before the process ends.
  if (services.flushDefaults) services.flushDefaults();
  return status;
}
