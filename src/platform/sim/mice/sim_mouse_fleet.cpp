#include "platform/sim/mice/sim_mouse_fleet.hpp"

#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "platform/bluetooth_peripheral_identifier.hpp"
#include "platform/linux/udev_hid_properties.hpp"

namespace clikora::sim {

namespace {

using platform::SysfsNode;

constexpr const char* kLogitech = "046D";
constexpr const char* kRazer = "1532";
constexpr const char* kSteelSeries = "1038";

// The USB ports the mice sit on, as HID_PHYS begins.
constexpr const char* kWiredPort = "usb-0000:00:14.0-1";
constexpr const char* kReceiverPort = "usb-0000:00:14.0-2";
constexpr const char* kRazerPort = "usb-0000:00:14.0-3";
constexpr const char* kSteelSeriesPort = "usb-0000:00:14.0-4";

// A HID device folder with the uevent properties the kernel gives it.
SysfsNode hidNode(const std::string& bus, const std::string& vendor, const std::string& product,
                  std::string name, std::string physical, std::string unique) {
  return {"hid",
          "",
          bus + ":" + vendor + ":" + product + ".0001",
          {{"HID_ID", bus + ":0000" + vendor + ":0000" + product},
           {"HID_NAME", std::move(name)},
           {"HID_PHYS", std::move(physical)},
           {"HID_UNIQ", std::move(unique)}},
          {}};
}

SysfsNode usbInterface() {
  return {"usb", "usb_interface", "1-1:1.0", {}, {}};
}

// A USB device folder with the strings the device reports.
SysfsNode usbDevice(const std::string& vendor, const std::string& product, std::string maker,
                    std::string name, std::string serial) {
  return {"usb",
          "usb_device",
          "1-1",
          {},
          {{"idVendor", asciiLowercase(vendor)},
           {"idProduct", asciiLowercase(product)},
           {"manufacturer", std::move(maker)},
           {"product", std::move(name)},
           {"serial", std::move(serial)},
           {"bcdDevice", "0100"}}};
}

// What a report descriptor says: its first collection and its largest reports.
platform::hid::ReportDescriptorInfo descriptor(std::uint16_t usagePage, std::uint16_t usage,
                                               std::size_t input, std::size_t output = 0,
                                               std::size_t feature = 0) {
  platform::hid::ReportDescriptorInfo info;
  info.usagePairs = {{usagePage, usage}};
  info.maxInputReportSize = input;
  info.maxOutputReportSize = output;
  info.maxFeatureReportSize = feature;
  return info;
}

// A mouse's first collection (Generic Desktop, Mouse) with 8-byte input reports.
platform::hid::ReportDescriptorInfo mouseDescriptor(std::size_t feature = 0) {
  return descriptor(0x01, 0x02, 8, 0, feature);
}

// A vendor-defined interface taking reports of `size` both ways.
platform::hid::ReportDescriptorInfo vendorDescriptor(std::uint16_t usagePage, std::size_t size) {
  return descriptor(usagePage, 0x01, size, size);
}

// Connects a HID device with the properties and ancestors the Linux HID layer
// gives its sysfs chain, so that the simulated system lists it exactly as the real
// one would.
std::shared_ptr<SimHidDevice> connect(SimHidRegistry& registry, const std::vector<SysfsNode>& chain,
                                      const platform::hid::ReportDescriptorInfo& info) {
  SimHidDeviceSpec spec;
  spec.properties = platform::hidDeviceProperties(chain, info);
  spec.ancestors = platform::hidAncestorProperties(chain);
  spec.usagePairs = info.usagePairs;
  return registry.connect(std::move(spec));
}

// A device on USB: the HID device on one interface of the USB device.
std::vector<SysfsNode> onUsb(SysfsNode hid, const SysfsNode& usb) {
  return {std::move(hid), usbInterface(), usb};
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
  const std::string wired = kWiredPort;
  const auto g502 =
      usbDevice(kLogitech, "C08B", "Logitech", "G502 HERO Gaming Mouse", "0C8A3F3B3137");
  wiredMouseDevice =
      connect(registry,
              onUsb(hidNode("0003", kLogitech, "C08B", "Logitech G502 HERO Gaming Mouse",
                            wired + "/input0", "0C8A3F3B3137"),
                    g502),
              mouseDescriptor());
  wiredInterface =
      connect(registry,
              onUsb(hidNode("0003", kLogitech, "C08B", "Logitech G502 HERO Gaming Mouse",
                            wired + "/input1", "0C8A3F3B3137"),
                    g502),
              vendorDescriptor(0xFF00, 20));
  wiredMouse = std::make_shared<SimHidppMouse>(wiredSpec());
  wiredBus = SimHidppBus::wired(wiredInterface, wiredMouse);

  // The receiver's own HID++ interface, and the mice its driver makes beside it,
  // named by the receiver and numbered by their slot.
  const std::string receiverPath = std::string(kReceiverPort) + "/input2";
  const std::vector<SysfsNode> receiver =
      onUsb(hidNode("0003", kLogitech, "C547", "Logitech USB Receiver", receiverPath, ""),
            usbDevice(kLogitech, "C547", "Logitech", "USB Receiver", ""));
  auto paired = [&](const char* product, const char* name, int slot, const char* unique) {
    std::vector<SysfsNode> chain = receiver;
    chain.insert(chain.begin(), hidNode("0003", kLogitech, product, name,
                                        receiverPath + ":" + std::to_string(slot), unique));
    return connect(registry, chain, mouseDescriptor());
  };
  receiverInterface = connect(registry, receiver, vendorDescriptor(0xFF00, 20));
  pairedMouseDevice = paired("B034", "Logitech MX Master 3S", 1, "b034-5c-7a-10-2e");
  sleepingMouseDevice = paired("4074", "Logitech G305", 2, "4074-91-3d-0b-e8");
  pairedMouse = std::make_shared<SimHidppMouse>(pairedSpec());
  sleepingMouse = std::make_shared<SimHidppMouse>(sleepingSpec());
  sleepingMouse->setPoweredOn(false);
  receiverBus = SimHidppBus::receiver(receiverInterface, {{1, pairedMouse}, {2, sleepingMouse}});

  // Its vendor feature reports go to the mouse interface itself.
  razerDevice = connect(registry,
                        onUsb(hidNode("0003", kRazer, "0084", "Razer Razer DeathAdder V2",
                                      std::string(kRazerPort) + "/input0", ""),
                              usbDevice(kRazer, "0084", "Razer", "Razer DeathAdder V2", "")),
                        mouseDescriptor(90));
  razer = std::make_unique<SimRazerMouse>(razerDevice);
  razer->update([](SimRazerMouse::State& state) {
    state.batteryRaw = 0xFF;
    state.dpi = 1600;
    state.activeStage = 2;
    state.stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 3200, 3200}};
  });

  const std::string steelSeriesPort = kSteelSeriesPort;
  const auto rival =
      usbDevice(kSteelSeries, "1720", "SteelSeries", "SteelSeries Rival 310 eSports Mouse", "");
  const std::string rivalName = "SteelSeries SteelSeries Rival 310 eSports Mouse";
  steelSeriesMouseDevice = connect(
      registry,
      onUsb(hidNode("0003", kSteelSeries, "1720", rivalName, steelSeriesPort + "/input0", ""),
            rival),
      mouseDescriptor());
  steelSeriesInterface = connect(
      registry,
      onUsb(hidNode("0003", kSteelSeries, "1720", rivalName, steelSeriesPort + "/input1", ""),
            rival),
      vendorDescriptor(0xFFC0, 64));
  steelSeries = std::make_unique<SimSteelSeriesMouse>(steelSeriesInterface, 2);

  if (bluetooth == nullptr) return;
  // HID over GATT reaches the kernel through uhid; BlueZ writes the adapter's
  // address as HID_PHYS and the mouse's as HID_UNIQ, in small letters. The HID
  // layer and the radio then name the mouse by the same identifier.
  razerBluetoothDevice =
      connect(registry,
              {hidNode("0005", kRazer, "0095", "Razer Orochi V2", asciiLowercase(kAdapterAddress),
                       asciiLowercase(kRazerBluetoothAddress)),
               {"misc", "", "uhid", {}, {}}},
              mouseDescriptor());
  const std::string identifier =
      platform::bluetoothPeripheralIdentifier(kAdapterAddress, kRazerBluetoothAddress).value_or("");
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
