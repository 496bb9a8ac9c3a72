/*
 * Captures the current thread's return addresses with backtrace and turns each one into a text
 * line. For each address, dladdr names the image and the nearest exported symbol. The image name
 * is cut to its file name, and the symbol is demangled where that succeeds.
 */
#include "services/call_stack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace clikora {
namespace {

std::string imageName(const char* path) {
  if (path == nullptr || *path == '\0') return "???";
  const char* slash = std::strrchr(path, '/');
  std::string name = slash != nullptr ? slash + 1 : path;
  // Blanks separate the pieces of a line, so an image name must not hold any.
  std::replace(name.begin(), name.end(), ' ', '_');
  return name.empty() ? "???" : name;
}

std::string symbolName(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  // Names that are not mangled C++, such as C functions, fail to demangle and come back unchanged.
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

std::string hex(std::uintptr_t value) {
  // Room for "0x", sixteen hex digits and the terminator; the address is zero-padded to sixteen
  // digits.
  char text[2 + 16 + 1];
  std::snprintf(text, sizeof text, "0x%016" PRIxPTR, value);
  return text;
}

}  // namespace

std::vector<std::string> currentCallStackSymbols(std::size_t maxFrames) {
  // Keeps at least one slot, so a maxFrames of 0 still records the innermost frame.
  std::vector<void*> addresses(std::max<std::size_t>(maxFrames, 1));
  const int count = backtrace(addresses.data(), static_cast<int>(addresses.size()));
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int index = 0; index < count; ++index) {
    void* address = addresses[static_cast<std::size_t>(index)];
    const auto numeric = reinterpret_cast<std::uintptr_t>(address);
    Dl_info info{};
    const bool found = dladdr(address, &info) != 0;
    std::string image = found ? imageName(info.dli_fname) : "???";
    std::string symbol;
    std::uintptr_t offset = 0;
    if (found && info.dli_sname != nullptr) {
      symbol = symbolName(info.dli_sname);
      offset = numeric - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    } else if (found && info.dli_fbase != nullptr) {
      symbol = hex(reinterpret_cast<std::uintptr_t>(info.dli_fbase));
      offset = numeric - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    } else {
      symbol = hex(numeric);
    }
    char number[24];
    std::snprintf(number, sizeof number, "%-3d ", index);
    std::string line = number;
    line += image;
    // Pads the image column to 35 characters, e.g. "libc.so.6" (9 characters) gets 26 blanks; a
    // name of 35 or more gets a single blank.
    line.append(image.size() < 35 ? 35 - image.size() : 1, ' ');
    line += hex(numeric);
    line += ' ';
    line += symbol;
    line += " + ";
    line += std::to_string(offset);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace clikora
