#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/mice/sim_hidpp_mouse.hpp"
#include "platform/sim/mice/sim_razer_bluetooth_mouse.hpp"
#include "platform/sim/mice/sim_razer_mouse.hpp"
#include "platform/sim/mice/sim_steelseries_mouse.hpp"
#include "platform/sim/sim_bluetooth.hpp"
#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

// The mice a simulated system starts with, so that every device feature can be
// seen without hardware: a wired HID++ mouse with two lighting zones and onboard
// profiles, a receiver with two paired mice (the second switched off), a Razer USB
// mouse and a SteelSeries mouse, and with a radio given, a Razer mouse on
// Bluetooth LE (its HID device names the peripheral the radio offers). Each mouse is an ordinary
// HID mouse plus the vendor interface its protocol is spoken on, on a port of its own. Their HID
// properties are those the Linux HID layer builds from the sysfs folders the kernel makes for
// such a mouse, so names, transports, locations and identities are read, matched against the
// catalog and bound to drivers as on real hardware. The engines stay reachable for tests.
class SimMouseFleet {
 public:
  // Connects the fleet to `registry`, and to `bluetooth` when given.
  explicit SimMouseFleet(SimHidRegistry& registry, SimBluetoothSystem* bluetooth = nullptr);

  // The addresses of the simulated adapter and of the Bluetooth mouse.
  static constexpr const char* kAdapterAddress = "00:1A:7D:DA:71:13";
  static constexpr const char* kRazerBluetoothAddress = "C8:2E:47:10:95:01";

  // One line per mouse, as the log shows the fleet.
  [[nodiscard]] std::vector<std::string> description() const;

  // The wired HID++ mouse.
  std::shared_ptr<SimHidDevice> wiredMouseDevice;
  std::shared_ptr<SimHidDevice> wiredInterface;
  std::shared_ptr<SimHidppMouse> wiredMouse;
  std::shared_ptr<SimHidppBus> wiredBus;
  // The receiver and its mice: slot 1 answers, slot 2 is switched off.
  std::shared_ptr<SimHidDevice> receiverInterface;
  std::shared_ptr<SimHidDevice> pairedMouseDevice;
  std::shared_ptr<SimHidDevice> sleepingMouseDevice;
  std::shared_ptr<SimHidppMouse> pairedMouse;
  std::shared_ptr<SimHidppMouse> sleepingMouse;
  std::shared_ptr<SimHidppBus> receiverBus;
  // The Razer mouse, whose own interface takes the vendor feature reports.
  std::shared_ptr<SimHidDevice> razerDevice;
  std::unique_ptr<SimRazerMouse> razer;
  // The SteelSeries mouse and its vendor interface.
  std::shared_ptr<SimHidDevice> steelSeriesMouseDevice;
  std::shared_ptr<SimHidDevice> steelSeriesInterface;
  std::unique_ptr<SimSteelSeriesMouse> steelSeries;
  // The Razer mouse on Bluetooth LE: its HID device and the radio behind it
  // (absent without a radio).
  std::shared_ptr<SimHidDevice> razerBluetoothDevice;
  std::unique_ptr<SimRazerBluetoothMouse> razerBluetooth;
};

}  // namespace clikora::sim
