#include "platform/sim/mice/sim_mouse_fleet.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/bluetooth_peripheral_identifier.hpp"

namespace clikora::sim {

namespace {

using platform::hid::PropertyMap;

constexpr std::int64_t kLogitech = 0x046D;
constexpr std::int64_t kRazer = 0x1532;
constexpr std::int64_t kSteelSeries = 0x1038;

std::shared_ptr<SimHidDevice> connect(SimHidRegistry& registry, PropertyMap properties) {
  SimHidDeviceSpec spec;
  spec.properties = std::move(properties);
  return registry.connect(std::move(spec));
}

// An ordinary USB mouse as the system lists it.
PropertyMap mouse(std::int64_t vendor, std::int64_t product, std::int64_t location,
                  std::string name, std::string serial) {
  return {{"Transport", std::string("USB")},
          {"VendorID", vendor},
          {"ProductID", product},
          {"LocationID", location},
          {"Product", std::move(name)},
          {"SerialNumber", std::move(serial)},
          {"PrimaryUsagePage", std::int64_t{1}},
          {"PrimaryUsage", std::int64_t{2}}};
}

// A vendor-defined interface beside a mouse, taking output reports of `outputSize`.
PropertyMap vendorInterface(std::int64_t vendor, std::int64_t product, std::int64_t location,
                            std::string name, std::int64_t usagePage, std::int64_t outputSize) {
  return {{"Transport", std::string("USB")},
          {"VendorID", vendor},
          {"ProductID", product},
          {"LocationID", location},
          {"Product", std::move(name)},
          {"PrimaryUsagePage", usagePage},
          {"PrimaryUsage", std::int64_t{1}},
          {"MaxInputReportSize", outputSize},
          {"MaxOutputReportSize", outputSize}};
}

// A 255-byte profile sector whose four lighting records show one solid colour.
Bytes profileSector(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Bytes sector(255, 0x00);
  for (const std::size_t at : {208u, 219u, 230u, 241u}) {
    sector[at] = 0x01;
    sector[at + 1] = red;
    sector[at + 2] = green;
    sector[at + 3] = blue;
  }
  return withCRC(std::move(sector));
}

// A HID++ mouse by name, features (in index order), model id and current DPI.
SimHidppMouseSpec hidppSpec(std::string name, std::vector<std::uint16_t> features,
                            std::uint16_t modelID, int dpi) {
  SimHidppMouseSpec spec;
  spec.name = std::move(name);
  spec.features = std::move(features);
  spec.modelIDs = {modelID};
  spec.dpi = dpi;
  return spec;
}

SimHidppMouseSpec wiredSpec() {
  auto spec =
      hidppSpec("G502 HERO", {0x0003, 0x0005, 0x2202, 0x8061, 0x8070, 0x8100}, 0xC08B, 1600);
  spec.transports = 0x04;
  spec.lightingZones = {SimLightingZone{1, {0, 1, 3, 10}, Bytes(12, 0)},
                        SimLightingZone{2, {0, 1, 10}, Bytes(12, 0)}};
  spec.sectors = {{0, directorySector(255, {1, 2, 3})},
                  {1, profileSector(0x00, 0x80, 0xFF)},
                  {2, profileSector(0xFF, 0x40, 0x00)},
                  {3, profileSector(0x20, 0xFF, 0x20)}};
  return spec;
}

SimHidppMouseSpec pairedSpec() {
  auto spec = hidppSpec("MX Master 3S", {0x0003, 0x0005, 0x2201, 0x8060, 0x1000}, 0xB034, 1000);
  spec.dpiList = {0x00, 0xC8, 0xE0, 0x32, 0x1F, 0x40, 0x00, 0x00};  // 200 to 8000 by 50
  spec.rateMask = 0x89;                                             // 1000, 250, 125 Hz
  spec.rateMilliseconds = 8;
  spec.statusBatteryPercent = 70;
  return spec;
}

SimHidppMouseSpec sleepingSpec() {
  return hidppSpec("G305", {0x0003, 0x0005, 0x2201, 0x8060, 0x1001}, 0x4074, 800);
}

}  // namespace

SimMouseFleet::SimMouseFleet(SimHidRegistry& registry, SimBluetoothSystem* bluetooth) {
  wiredMouseDevice = connect(registry, mouse(kLogitech, 0xC08B, kWiredLocation, "G502 HERO", "W1"));
  wiredInterface = connect(
      registry, vendorInterface(kLogitech, 0xC08B, kWiredLocation, "G502 HERO", 0xFF00, 20));
  wiredMouse = std::make_shared<SimHidppMouse>(wiredSpec());
  wiredBus = SimHidppBus::wired(wiredInterface, wiredMouse);

  receiverInterface = connect(
      registry, vendorInterface(kLogitech, 0xC547, kReceiverLocation, "USB Receiver", 0xFF00, 20));
  pairedMouseDevice =
      connect(registry, mouse(kLogitech, 0xB034, kReceiverLocation, "MX Master 3S", "R1"));
  sleepingMouseDevice =
      connect(registry, mouse(kLogitech, 0x4074, kReceiverLocation, "G305", "R2"));
  pairedMouse = std::make_shared<SimHidppMouse>(pairedSpec());
  sleepingMouse = std::make_shared<SimHidppMouse>(sleepingSpec());
  sleepingMouse->setPoweredOn(false);
  receiverBus = SimHidppBus::receiver(receiverInterface, {{1, pairedMouse}, {2, sleepingMouse}});

  auto razerProperties = mouse(kRazer, 0x0084, kRazerLocation, "Razer DeathAdder V2", "Z1");
  razerProperties["MaxFeatureReportSize"] = std::int64_t{90};
  razerDevice = connect(registry, std::move(razerProperties));
  razer = std::make_unique<SimRazerMouse>(razerDevice);
  razer->update([](SimRazerMouse::State& state) {
    state.batteryRaw = 0xFF;
    state.dpi = 1600;
    state.activeStage = 2;
    state.stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 3200, 3200}};
  });

  steelSeriesMouseDevice = connect(
      registry, mouse(kSteelSeries, 0x1720, kSteelSeriesLocation, "SteelSeries Rival 310", "S1"));
  steelSeriesInterface =
      connect(registry, vendorInterface(kSteelSeries, 0x1720, kSteelSeriesLocation,
                                        "SteelSeries Rival 310", 0xFFC0, 64));
  steelSeries = std::make_unique<SimSteelSeriesMouse>(steelSeriesInterface, 2);

  if (bluetooth == nullptr) return;
  // The HID layer and the radio name the mouse by the same identifier.
  const std::string identifier =
      platform::bluetoothPeripheralIdentifier(kAdapterAddress, kRazerBluetoothAddress).value_or("");
  auto bluetoothProperties = mouse(kRazer, 0x0095, kRazerBluetoothLocation, "Razer Orochi V2", "");
  bluetoothProperties["Transport"] = std::string("Bluetooth Low Energy");
  bluetoothProperties.erase("SerialNumber");
  bluetoothProperties["PhysicalDeviceUniqueID"] = identifier;
  razerBluetoothDevice = connect(registry, std::move(bluetoothProperties));
  razerBluetooth = std::make_unique<SimRazerBluetoothMouse>(
      *bluetooth, Uuid::parse(identifier).value_or(Uuid{}), "Razer Orochi V2");
}

std::vector<std::string> SimMouseFleet::description() const {
  std::vector<std::string> lines = {
      "G502 HERO (wired HID++, two lighting zones, onboard profiles)",
      "USB Receiver with MX Master 3S (slot 1) and G305 (slot 2, switched off)",
      "Razer DeathAdder V2 (USB)", "SteelSeries Rival 310"};
  if (razerBluetooth) lines.push_back("Razer Orochi V2 (Bluetooth LE)");
  return lines;
}

}  // namespace clikora::sim
