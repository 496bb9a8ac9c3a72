#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/hid.hpp"

namespace clikora::testing {

// A report of `size` zero bytes but for the bytes given at their offsets, as a
// test spells out the exact report a driver must send:
// reportWith(64, {{1, 0x59}}) is a 64-byte report with 0x59 in byte 1.
inline platform::hid::Bytes reportWith(
    std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  platform::hid::Bytes report(size, 0x00);
  for (const auto& [offset, value] : bytes) report.at(offset) = value;
  return report;
}

}  // namespace clikora::testing
