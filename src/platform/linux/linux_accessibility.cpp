/*
 * Decides whether the process has input access by reading the sysfs capability bitmaps of the
 * event devices and by trying real opens. mouseEventDevices picks the mice, and isProcessTrusted
 * requires write access to uinput and read access to each mouse found. When access is missing and
 * a prompt is asked for, or settings are opened, the grant instructions go to the presenter or to
 * standard error. Every path comes from Options.
 */
#include "platform/linux/linux_accessibility.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

namespace clikora::platform {

namespace {

// Bit positions in the rel and key bitmaps, matching the kernel's REL_X, REL_Y and BTN_LEFT codes.
constexpr unsigned kRelX = 0;
constexpr unsigned kRelY = 1;
constexpr unsigned kBtnLeft = 0x110;
// Each printed bitmap word is taken as 64 bits.
constexpr unsigned kBitsPerWord = 64;
// udev marks a device a keyboard (ID_INPUT_KEYBOARD) when it has every key from
// Escape through the numbers and the first letters: key codes 1 to 31.
constexpr unsigned kFirstKeyboardKey = 1;
constexpr unsigned kLastKeyboardKey = 31;

// All 31 keys must be set: a key bitmap whose last word is "fffffffe" has bits 1 to 31 and counts
// as a keyboard.
bool isFullKeyboard(const std::string& keyBitmap) {
  for (unsigned key = kFirstKeyboardKey; key <= kLastKeyboardKey; ++key)
    if (!capabilityBitSet(keyBitmap, key)) return false;
  return true;
}

std::string readSmallFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string text;
  // Only the first line is read; a missing file yields an empty string, which capabilityBitSet
  // treats as no bits set.
  if (file) std::getline(file, text);
  return text;
}

bool canOpen(const std::filesystem::path& path, int flags) {
  // The open itself is the test, since permissions are checked at open; O_NONBLOCK keeps it from
  // waiting on the device, and it is closed at once.
  const int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

}  // namespace

bool capabilityBitSet(const std::string& bitmap, unsigned bit) {
  std::istringstream stream(bitmap);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  // The last word holds bits 0 to 63. For BTN_LEFT (272) the index is 4 and the shift 16, so
  // "10000 0 0 0 0" has it set: the fifth word from the end is "10000".
  const std::size_t index = bit / kBitsPerWord;
  if (index >= words.size()) return false;
  const std::string& word = words[words.size() - 1 - index];
  // More than 16 digits would not fit 64 bits, and rejecting non-hex characters keeps stoull from
  // throwing.
  if (word.empty() || word.size() > 16) return false;
  for (char digit : word) {
    if (std::isxdigit(static_cast<unsigned char>(digit)) == 0) return false;
  }
  const unsigned long long value = std::stoull(word, nullptr, 16);
  return ((value >> (bit % kBitsPerWord)) & 1ULL) != 0;
}

LinuxAccessibility::LinuxAccessibility() : LinuxAccessibility(Options{}) {}
LinuxAccessibility::LinuxAccessibility(Options options) : options_(std::move(options)) {}

std::vector<std::filesystem::path> LinuxAccessibility::mouseEventDevices() const {
  std::vector<std::filesystem::path> devices;
  std::error_code error;
  // The error_code form makes a missing directory yield no devices instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(options_.sysClassInput, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("event")) continue;
    const auto capabilities = entry.path() / "device" / "capabilities";
    const std::string rel = readSmallFile(capabilities / "rel");
    const std::string key = readSmallFile(capabilities / "key");
    // A mouse that is a keyboard too is left closed by the rule, as keyboards are.
    if (capabilityBitSet(rel, kRelX) && capabilityBitSet(rel, kRelY) &&
        capabilityBitSet(key, kBtnLeft) && !isFullKeyboard(key)) {
      devices.push_back(options_.devInput / name);
    }
  }
  // Sorting gives a stable order whatever the directory order is.
  std::sort(devices.begin(), devices.end());
  return devices;
}

bool LinuxAccessibility::isProcessTrusted() const {
  // Without uinput no event device is even scanned.
  if (!canOpen(options_.uinput, O_WRONLY)) return false;
  const auto devices = mouseEventDevices();
  // With no mice found, all_of is true, so uinput access alone counts as trusted.
  return std::all_of(devices.begin(), devices.end(),
                     [](const std::filesystem::path& device) { return canOpen(device, O_RDONLY); });
}

bool LinuxAccessibility::isProcessTrusted(bool prompt) {
  const bool trusted = isProcessTrusted();
  // Instructions appear only when a prompt is asked for and access is missing.
  if (prompt && !trusted) presentInstructions();
  return trusted;
}

void LinuxAccessibility::openSettings() {
  // There is no settings pane to open: how to grant access is the udev rule.
  presentInstructions();
}

void LinuxAccessibility::presentInstructions() const {
  if (options_.presenter) {
    options_.presenter(grantInstructions());
  } else {
    // Without a presenter the text goes to standard error.
    std::cerr << grantInstructions() << '\n';
  }
}

std::string LinuxAccessibility::grantInstructions() {
  return "Clikora needs to read your mice's input devices and to write to /dev/uinput to "
         "filter clicks and scroll for you.\n\n"
         "To give the logged-in user that access, save these two lines as "
         "/etc/udev/rules.d/70-clikora.rules:\n\n" +
         std::string(inputRuleLines) +
         "\nthen run \"sudo modprobe uinput\", \"sudo udevadm control --reload\" and "
         "\"sudo udevadm trigger\", and check again.";
}

}  // namespace clikora::platform
