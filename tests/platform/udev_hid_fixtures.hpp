/*
 * Builds sysfs ancestor chains for the HID property tests. Each chain is a vector of SysfsNode
 * ordered from the HID device outward to its parents. The node factories fill subsystem, device
 * type and sysname, then either udev properties (HID nodes, fourth field) or attributes (USB
 * devices, fifth field). The chain builders combine these nodes into receiver, paired, wired,
 * Bluetooth, I2C and malformed cases for the property tests.
 */
#pragma once

#include <vector>

#include "platform/linux/udev_hid_properties.hpp"

// Sysfs chains as udev records them for the kinds of HID device the program
// meets, from the HID device up (ids and serials are made up).
namespace clikora::test::sysfs {

using platform::SysfsNode;

// Sits between a HID node and its USB device in the chains and carries no properties or
// attributes.
inline SysfsNode usbInterface() {
  return {"usb", "usb_interface", "2-1:1.2", {}, {}};
}

inline SysfsNode usbDevice(std::string vendor, std::string product, std::string maker,
                           std::string name, std::string serial, std::string version) {
  // Values go into the attribute map, keyed by the USB device attribute names the property mapping
  // reads.
  return {"usb",
          "usb_device",
          "2-1",
          {},
          {{"idVendor", std::move(vendor)},
           {"idProduct", std::move(product)},
           {"manufacturer", std::move(maker)},
           {"product", std::move(name)},
           {"serial", std::move(serial)},
           {"bcdDevice", std::move(version)}}};
}

inline SysfsNode hidDevice(std::string id, std::string name, std::string physical,
                           std::string unique) {
  // Every HID node shares one sysname, so only its HID_* properties tell devices apart.
  return {"hid",
          "",
          "0003:046D:C53F.0001",
          {{"HID_ID", std::move(id)},
           {"HID_NAME", std::move(name)},
           {"HID_PHYS", std::move(physical)},
           {"HID_UNIQ", std::move(unique)}},
          {}};
}

// A receiver's own interface, straight on USB.
inline std::vector<SysfsNode> receiver() {
  return {
      hidDevice("0003:0000046D:0000C53F", "Logitech USB Receiver", "usb-0000:00:14.0-2/input2", ""),
      usbInterface(), usbDevice("046d", "c53f", "Logitech", "USB Receiver", "", "2403")};
}

// A mouse paired with that receiver, as the receiver driver's child device.
inline std::vector<SysfsNode> receiverChild() {
  // The paired device is put at the front so the chain still reads from the HID device up, with
  // the receiver's HID node as its first ancestor.
  auto chain = receiver();
  chain.insert(chain.begin(), hidDevice("0003:0000046D:00004082", "Logitech MX Master 3",
                                        "usb-0000:00:14.0-2/input2:1", "4082-6e-5a-1c-03"));
  return chain;
}

inline std::vector<SysfsNode> wiredWithSerial() {
  // HID_UNIQ differs from the USB serial so that a test can tell which of the two the serial was
  // taken from.
  return {hidDevice("0003:00001532:00000084", "Razer DeathAdder", "usb-0000:00:14.0-3/input1",
                    "ignored-when-usb-has-one"),
          usbInterface(),
          usbDevice("1532", "0084", "Razer", "Razer DeathAdder V2", "PM2033H1234", "0200")};
}

inline std::vector<SysfsNode> classicBluetooth() {
  // Bus 0005 with Bluetooth link and host parents; HID_PHYS holds the adapter address and HID_UNIQ
  // the device address, which the peripheral identifier combines.
  return {
      hidDevice("0005:0000046D:0000B023", "MX Master 3", "00:1a:7d:da:71:13", "d2:48:5a:11:22:33"),
      {"bluetooth", "link", "hci0:256", {}, {}},
      {"bluetooth", "host", "hci0", {}, {}}};
}

inline std::vector<SysfsNode> lowEnergyBluetooth() {
  // Same HID node as the classic case, but with a uhid misc parent instead of Bluetooth nodes; the
  // tests expect this to map to the low-energy transport.
  return {
      hidDevice("0005:0000046D:0000B023", "MX Master 3", "00:1a:7d:da:71:13", "d2:48:5a:11:22:33"),
      {"misc", "", "uhid", {}, {}}};
}

inline std::vector<SysfsNode> i2cTouchpad() {
  // An I2C parent, which the tests expect to mark the device built in.
  return {hidDevice("0018:000004F3:00003140", "ELAN0001:00 04F3:3140", "i2c-ELAN0001:00", ""),
          {"i2c", "", "i2c-ELAN0001:00", {}, {}}};
}

inline std::vector<SysfsNode> unreadableID() {
  // An HID_ID that does not parse, so vendor, product and transport are all expected to be left
  // out.
  return {hidDevice("garbage", "Odd Device", "", ""), {"misc", "", "uhid", {}, {}}};
}

}  // namespace clikora::test::sysfs
