/*
 * Tests the Linux platform pieces against files made in a per-test temporary folder. It covers
 * capability-bitmap parsing, LinuxAccessibility and XdgLoginItem. LinuxAccessibility decides
 * access from fake sysfs capability files, device nodes and a virtual-device path. XdgLoginItem
 * writes, hides and reads autostart desktop entries. Access checks judge a device a mouse from its
 * rel and key bitmaps, require each such node and the virtual device to open, and report through
 * an injected presenter instead of a real dialog.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/linux_accessibility.hpp"
#include "platform/linux/xdg_login_item.hpp"

namespace clikora::testing {
namespace {

namespace fs = std::filesystem;
using platform::LinuxAccessibility;
using platform::LoginItemStatus;
using platform::XdgLoginItem;

// Creates the parent folders first, so a deep sysfs-like path needs one call; an existing file is
// truncated.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Reads the whole file; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("clikora-linux-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything left by an earlier run with the same process id and test
    // name.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// Bitmaps are space-separated hex words of 64 bits, the last word holding bits 0 to 63. Bit 0x110
// is 272 = 4*64 + 16, so it needs five words and is bit 16 of the first, which 10000 sets. Empty
// text, non-hex text or a word over 16 hex digits gives false.
TEST(CapabilityBitmapTest, BitsCountFromTheLastWord) {
  struct Case {
    const char* bitmap;
    unsigned bit;
    bool expected;
  };
  const Case cases[] = {
      {"3", 0, true},
      {"3", 1, true},
      {"2", 0, false},
      {"10000 0 0 0 0", 0x110, true},  // a left button
      {"ffff0000 0 0 0 0", 0x110, true},
      {"10000 0 0 0", 0x110, false},  // too few words
      {"", 0, false},
      {"zz", 0, false},
      {"1 0000000000000000", 64, true},
      {"12345678901234567", 0, false},  // wider than a word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::capabilityBitSet(c.bitmap, c.bit), c.expected) << c.bitmap << " " << c.bit;
  }
}

class LinuxAccessibilityTest : public TempFolder {
 protected:
  // Lays a device out as sysfs does. The node under dev is written only when withNode is set,
  // which is how a test makes a node that cannot be opened.
  void addDevice(const std::string& name, const std::string& rel, const std::string& key,
                 bool withNode) {
    writeFile(root / "sys" / name / "device/capabilities/rel", rel + "\n");
    writeFile(root / "sys" / name / "device/capabilities/key", key + "\n");
    if (withNode) writeFile(root / "dev" / name, "");
  }
  // Points every path into the temporary root and collects presenter messages, so no real device
  // or dialog is used.
  LinuxAccessibility make() {
    LinuxAccessibility::Options options;
    options.sysClassInput = root / "sys";
    options.devInput = root / "dev";
    options.uinput = root / "uinput";
    options.presenter = [this](const std::string& message) { prompts.push_back(message); };
    return LinuxAccessibility(options);
  }
  std::vector<std::string> prompts;
};

// Only event entries whose bitmaps look like a mouse are required, so the keyboard and mouse0,
// which lack an openable node, do not block access.
TEST_F(LinuxAccessibilityTest, TrustedWhenEveryMouseAndTheVirtualDeviceOpen) {
  addDevice("event3", "3", "10000 0 0 0 0", true);      // a mouse
  addDevice("event4", "0", "fffffffffffffffe", false);  // a keyboard, not needed
  addDevice("mouse0", "3", "10000 0 0 0 0", false);     // not an event device
  writeFile(root / "uinput", "");
  auto access = make();
  EXPECT_EQ(access.mouseEventDevices(), std::vector<fs::path>{root / "dev" / "event3"});
  EXPECT_TRUE(access.isProcessTrusted());
  // The prompting form also returns true and presents nothing when access is complete.
  EXPECT_TRUE(access.isProcessTrusted(true));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(LinuxAccessibilityTest, AMouseThatCannotBeOpenedMeansNoAccessAndAPromptExplainsWhy) {
  addDevice("event3", "3", "10000 0 0 0 0", true);
  addDevice("event7", "3", "10000 0 0 0 0", false);  // its node cannot be opened
  writeFile(root / "uinput", "");
  auto access = make();
  // Without prompting, a missing node just gives false; with prompting, exactly one message
  // appears, and it includes a udev uaccess tag rule.
  EXPECT_FALSE(access.isProcessTrusted(false));
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(access.isProcessTrusted(true));
  ASSERT_EQ(prompts.size(), 1U);
  EXPECT_NE(prompts[0].find("TAG+=\"uaccess\""), std::string::npos);
}

// The rule leaves a mouse closed when udev calls it a keyboard too (every key from
// Escape to D): the check must not wait for access to it.
TEST_F(LinuxAccessibilityTest, AMouseThatIsAKeyboardTooNeedNotOpen) {
  struct Case {
    const char* what;
    const char* keys;
    bool needed;
  };
  // fffffffe sets bits 1 through 31 of the last key word, while 7ffffffe lacks bit 31; one missing
  // bit keeps the device a mouse that must open.
  const Case cases[] = {
      {"a mouse", "10000 0 0 0 0", true},
      {"a mouse with a few keys", "10000 0 0 0 1e", true},
      {"a mouse with all but one of the keyboard's first keys", "10000 0 0 0 7ffffffe", true},
      {"a keyboard with a pointing stick on one node", "10000 0 0 0 fffffffe", false},
      {"a full keyboard and mouse", "10000 0 0 0 fffffffffffffffe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the root per case so no device from the previous case remains.
    fs::remove_all(root);
    addDevice("event3", "3", "10000 0 0 0 0", true);  // a mouse that opens
    addDevice("event5", "3", c.keys, false);          // its node cannot be opened
    writeFile(root / "uinput", "");
    auto access = make();
    // Access is granted exactly when the unopenable event5 is not needed, and event5 is listed
    // among mouse devices only when needed.
    EXPECT_EQ(access.isProcessTrusted(), !c.needed);
    EXPECT_EQ(access.mouseEventDevices().size(), c.needed ? 2U : 1U);
  }
}

TEST_F(LinuxAccessibilityTest, OpeningTheSettingsShowsTheInstructionsWithoutChecking) {
  // No input folders at all: a check would find no access; opening the settings
  // only explains, whatever the state.
  auto access = make();
  // Each call presents the instructions again; repeats are not suppressed.
  access.openSettings();
  access.openSettings();
  ASSERT_EQ(prompts.size(), 2U);
  EXPECT_EQ(prompts[0], LinuxAccessibility::grantInstructions());
}

// The mouse opens, but nothing was written at the virtual-device path, so access is refused.
TEST_F(LinuxAccessibilityTest, MissingVirtualDeviceMeansNoAccess) {
  addDevice("event3", "3", "10000 0 0 0 0", true);
  EXPECT_FALSE(make().isProcessTrusted());
}

class XdgLoginItemTest : public TempFolder {
 protected:
  // Autostart and system folders both live inside the root, and the executable path need not
  // exist.
  XdgLoginItem make(fs::path executable = "/opt/clikora/bin/clikora") {
    return XdgLoginItem(XdgLoginItem::Options{root / "autostart", {root / "system"}, executable});
  }
};

// registerItem and unregisterItem return nullopt on success and an error text otherwise; the
// written entry quotes the executable in Exec.
TEST_F(XdgLoginItemTest, RegisterWritesAnEntryAndUnregisterRemovesIt) {
  auto item = make();
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  EXPECT_EQ(item.registerItem(), std::nullopt);
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  const std::string entry = readFile(item.entryPath());
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"/opt/clikora/bin/clikora\"\n"), std::string::npos);
  EXPECT_EQ(item.unregisterItem(), std::nullopt);
  EXPECT_FALSE(fs::exists(item.entryPath()));
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

// Only Hidden inside the Desktop Entry group counts, and spaces around = are accepted, so the
// second file reads as enabled.
TEST_F(XdgLoginItemTest, HiddenEntriesCountAsNotRegistered) {
  auto item = make();
  writeFile(item.entryPath(), "[Desktop Entry]\nType=Application\nHidden=true\n");
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  writeFile(item.entryPath(), "[Other]\nHidden=true\n[Desktop Entry]\nHidden = false\n");
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);

  // A system entry starts the program unless the user's entry hides it.
  fs::remove(item.entryPath());
  writeFile(root / "system" / XdgLoginItem::kFileName, "[Desktop Entry]\nExec=clikora\n");
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  // A system entry cannot be deleted, so unregistering writes a user entry with Hidden=true that
  // shadows it.
  EXPECT_EQ(item.unregisterItem(), std::nullopt);
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  EXPECT_NE(readFile(item.entryPath()).find("Hidden=true"), std::string::npos);
}

// A regular file where the autostart folder should be makes registration fail with a message
// naming the folder; an executable path with a line break fails as well.
TEST_F(XdgLoginItemTest, FailuresAreDescribed) {
  writeFile(root / "autostart", "not a folder");
  auto item = make();
  const auto error = item.registerItem();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("autostart"), std::string::npos);
  EXPECT_TRUE(make("/opt/clikora\n/evil").registerItem());
}

// Inside the double quotes, $, ` and " each get a doubled backslash, a backslash becomes four, and
// % becomes %%. A path with a line break, or an empty path, has no quoted form and gives nullopt.
TEST(XdgExecArgumentTest, PathsAreQuotedSoTheyStayOneArgument) {
  struct Case {
    std::string path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/usr/bin/clikora", "\"/usr/bin/clikora\""},
      {"/home/a b/clikora", "\"/home/a b/clikora\""},
      {"/x/$HOME`id`\"q\"", R"("/x/\\$HOME\\`id\\`\\"q\\"")"},
      {"/x/back\\slash", R"("/x/back\\\\slash")"},
      {"/x/100%", "\"/x/100%%\""},
      {"/x/line\nbreak", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(XdgLoginItem::execArgument(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace clikora::testing
