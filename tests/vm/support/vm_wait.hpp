#pragma once

#include <chrono>
#include <thread>

namespace clikora::vm {

// Waits for a condition that other threads or the kernel make true, checking
// every millisecond; false when it did not hold within `limit`. Only the VM tests
// wait like this: there the kernel's own work takes real time.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace clikora::vm
