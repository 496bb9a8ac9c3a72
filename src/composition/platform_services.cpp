/*
 * Builds the two service sets a run can use. linuxServices wires in real implementations: a
 * settings file with a flush hook, one bundle used for both resources and analytics, an HTTP
 * client that the updater shares, evdev input posting to the main queue, hidraw, and BlueZ.
 * simulatedServices fills the same struct with in-memory and simulated parts. It leaves the HTTP
 * client, the analytics bundle and the flush hook empty, and puts a fleet of simulated mice on the
 * simulated HID registry and Bluetooth system.
 */
#include "composition/platform_services.hpp"

#include <QString>
#include <utility>

#include "platform/linux/bluez_central.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/linux/evdev_event_system.hpp"
#include "platform/linux/file_user_defaults.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "platform/linux/linux_accessibility.hpp"
#include "platform/linux/linux_bundle.hpp"
#include "platform/linux/linux_updater.hpp"
#include "platform/linux/os_version.hpp"
#include "platform/linux/unknown_frontmost_application.hpp"
#include "platform/linux/xdg_login_item.hpp"
#include "platform/qt/qt_application.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_accessibility.hpp"
#include "platform/sim/sim_bluetooth.hpp"
#include "platform/sim/sim_events.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/sim_login_item.hpp"
#include "platform/sim/sim_updater.hpp"

namespace clikora {

PlatformServices linuxServices(const std::shared_ptr<MainQueue>& mainQueue,
                               platform::QtApplication& application) {
  PlatformServices services;
  auto defaults = std::make_shared<platform::FileUserDefaults>();
  // The hook holds its own share of the settings object, so a flush stays valid for as long as the
  // hook lives.
  services.flushDefaults = [defaults] { defaults->flush(); };
  services.defaults = defaults;
  auto bundle = std::make_shared<platform::LinuxBundle>();
  services.bundle = bundle;
  // Setting analyticsBundle is what turns analytics on; the simulated set leaves it empty.
  services.analyticsBundle = bundle;
  services.httpClient = std::make_shared<platform::CurlHttpClient>();
  platform::LinuxAccessibility::Options access;
  // The presenter keeps a reference to the application, so the application must outlive the
  // accessibility service; the composition declares application_ before services_, so it is
  // destroyed after it.
  access.presenter = [&application](const std::string& message) {
    application.showMessage(QStringLiteral("Input access needed"), QString::fromStdString(message));
  };
  services.accessibility = std::make_unique<platform::LinuxAccessibility>(std::move(access));
  services.loginItem = std::make_unique<platform::XdgLoginItem>();
  // The updater shares the HTTP client made above, so httpClient must be set before this line; if
  // the bundle has no such info value, the version is an empty string.
  services.updater = std::make_shared<platform::LinuxUpdater>(
      platform::LinuxUpdater::Options{platform::LinuxUpdater::configuredFeedURL(*bundle),
                                      bundle->infoValue("CFBundleShortVersionString").value_or(""),
                                      mainQueue, services.httpClient});
  // Input events are delivered through the main queue, which must outlive the event system.
  services.events = std::make_unique<platform::EvdevEventSystem>(*mainQueue);
  services.frontmostApplication = std::make_unique<platform::UnknownFrontmostApplication>();
  // The HID factory keeps its own share of the main queue.
  services.hidDevices = std::make_shared<platform::HidrawManagerFactory>(mainQueue);
  // Nothing is asked of BlueZ until a Razer mouse on Bluetooth LE is first read.
  services.bluetooth = std::make_shared<platform::bluez::BluezCentralFactory>();
  services.osVersion = platform::operatingSystemVersionString();
  return services;
}

PlatformServices simulatedServices(const std::shared_ptr<MainQueue>& mainQueue) {
  PlatformServices services;
  services.defaults = std::make_shared<sim::MemoryUserDefaults>();
  services.bundle = std::make_shared<platform::LinuxBundle>();
  services.accessibility = std::make_unique<sim::SimAccessibility>(true);
  services.loginItem = std::make_unique<sim::SimLoginItem>();
  // A simulated run has no update feed: a check the user starts says so.
  auto updater = std::make_shared<sim::SimUpdater>(mainQueue);
  updater->setConfigured(false);
  services.updater = updater;
  services.events = std::make_unique<sim::SimEventSystem>();
  services.frontmostApplication = std::make_unique<sim::SimFrontmostApplication>();
  // The registry and the Bluetooth system are made before the fleet, which puts its mice on them.
  auto hidDevices = std::make_shared<sim::SimHidRegistry>(mainQueue);
  auto bluetooth = std::make_shared<sim::SimBluetoothSystem>();
  // A simulated run starts with a small fleet of mice, one of each kind.
  services.simulatedMice = std::make_shared<sim::SimMouseFleet>(*hidDevices, bluetooth.get());
  services.bluetooth = bluetooth;
  services.hidDevices = hidDevices;
  // A fixed text takes the place of the real system version that linuxServices reads.
  services.osVersion = "Simulated";
  return services;
}

}  // namespace clikora
