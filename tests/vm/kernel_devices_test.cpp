// The VM's kernel gives what the real input layers need: a uinput device gets an
// event node that delivers what is written to it, and uhid is there to emulate HID
// devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <filesystem>

#include "vm/support/vm_devices.hpp"

namespace clikora::vm {
namespace {

TEST(KernelDevices, UinputNodeDeliversWhatIsWritten) {
  VirtualDevice device("vm pointer", {{EV_REL, REL_X}, {EV_KEY, BTN_LEFT}});
  ASSERT_TRUE(device.valid()) << device.error();
  EventReader reader(device.eventNode());
  ASSERT_TRUE(reader.valid()) << device.eventNode();

  device.emit(EV_REL, REL_X, 5);
  device.emit(EV_SYN, SYN_REPORT, 0);
  const auto frame = reader.frame(std::chrono::milliseconds(500));
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].type, EV_REL);
  EXPECT_EQ(frame[0].code, REL_X);
  EXPECT_EQ(frame[0].value, 5);
}

TEST(KernelDevices, UhidIsThere) {
  EXPECT_TRUE(std::filesystem::exists("/dev/uhid"));
}

}  // namespace
}  // namespace clikora::vm
