#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/task_queue.hpp"
#include "platform/accessibility.hpp"
#include "platform/bluetooth.hpp"
#include "platform/bundle.hpp"
#include "platform/events.hpp"
#include "platform/hid.hpp"
#include "platform/http_client.hpp"
#include "platform/login_item.hpp"
#include "platform/sim/mice/sim_mouse_fleet.hpp"
#include "platform/updater.hpp"
#include "platform/user_defaults.hpp"

namespace clikora::platform {
class QtApplication;
}

namespace clikora {

// The operating-system services of one run, real or simulated.
struct PlatformServices {
  std::shared_ptr<platform::UserDefaults> defaults;
  // Writes pending settings to storage; empty when nothing is stored.
  std::function<void()> flushDefaults;
  // The program's bundle: its version, and the resources beside the executable
  // (the device catalog among them).
  std::shared_ptr<const platform::Bundle> bundle;
  std::shared_ptr<const platform::Bundle> analyticsBundle;  // none: analytics stay off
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

// The real services of this Linux session: the settings file, input devices,
// hidraw and BlueZ. Messages to the user go through `application`.
[[nodiscard]] PlatformServices linuxServices(const std::shared_ptr<MainQueue>& mainQueue,
                                             platform::QtApplication& application);

// Simulated services that touch nothing of the user's: settings in memory, no
// input devices, no analytics, and a small fleet of simulated mice, one of each
// kind. The program's bundle is the real one, so the simulated mice are matched
// against the same device catalog as real ones.
[[nodiscard]] PlatformServices simulatedServices(const std::shared_ptr<MainQueue>& mainQueue);

}  // namespace clikora
