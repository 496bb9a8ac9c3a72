#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hid.hpp"

namespace clikora::platform::hid {

// What a HID report descriptor says about its device, as the HID layer presents
// it: the elements, the top-level collections, whether reports carry an id byte
// and the largest report of each type.
struct ReportDescriptorInfo {
  // One element per input, output and feature field (one per usage for arrays),
  // with cookies counting from 1 in descriptor order.
  std::vector<Element> elements;
  // The usage page and usage of each top-level collection, in descriptor order.
  std::vector<UsagePair> usagePairs;
  bool numberedReports = false;
  // In bytes, counting the report-id byte when reports are numbered; 0 when the
  // descriptor has no report of that type.
  std::size_t maxInputReportSize = 0;
  std::size_t maxOutputReportSize = 0;
  std::size_t maxFeatureReportSize = 0;
  // False when the descriptor ended inside an item or broke one of the parser's
  // bounds; what came before is still described.
  bool complete = true;
  bool operator==(const ReportDescriptorInfo&) const = default;
};

// Parses a report descriptor from outside the program: never reads past the
// buffer, and bounds the elements, usages and nesting it builds from its counts.
[[nodiscard]] ReportDescriptorInfo parseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace clikora::platform::hid
