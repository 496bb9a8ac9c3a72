#include "platform/hid_descriptor.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

namespace clikora::platform::hid {
namespace {

// Bounds on what a descriptor's counts may make us build. Real devices stay far
// below them (the kernel itself refuses reports over 16 KiB).
constexpr std::size_t maxElements = 4096;
constexpr std::size_t maxUsagesPerItem = 1024;
constexpr std::size_t maxGlobalStackDepth = 16;
constexpr std::size_t maxCollectionDepth = 64;
constexpr std::uint64_t maxReportBits = std::uint64_t{1} << 24;

// Item tags with their type bits, as the prefix byte carries them (size bits cleared).
enum Tag : std::uint8_t {
  input = 0x80,
  output = 0x90,
  collection = 0xA0,
  feature = 0xB0,
  endCollection = 0xC0,
  usagePage = 0x04,
  logicalMinimum = 0x14,
  logicalMaximum = 0x24,
  reportSize = 0x74,
  reportID = 0x84,
  reportCount = 0x94,
  push = 0xA4,
  pop = 0xB4,
  usage = 0x08,
  usageMinimum = 0x18,
  usageMaximum = 0x28,
};
constexpr std::uint8_t longItemPrefix = 0xFE;

struct GlobalState {
  std::uint32_t usagePage = 0;
  std::int64_t logicalMinimum = 0;
  std::uint32_t logicalMaximumRaw = 0;
  std::size_t logicalMaximumSize = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportID = 0;
};

// A usage as declared: a 4-byte usage names its own page, a shorter one takes the
// usage page in force when its main item comes.
struct LocalUsage {
  std::uint32_t value = 0;
  bool hasPage = false;
};

struct LocalState {
  std::vector<LocalUsage> usages;
  std::optional<LocalUsage> minimum;
  bool truncated = false;
};

std::int64_t signedValue(std::uint32_t raw, std::size_t size) {
  switch (size) {
    case 1:
      return static_cast<std::int8_t>(raw & 0xFF);
    case 2:
      return static_cast<std::int16_t>(raw & 0xFFFF);
    case 4:
      return static_cast<std::int32_t>(raw);
    default:
      return 0;
  }
}

std::uint32_t fullUsage(const LocalUsage& local, std::uint32_t page) {
  return local.hasPage ? local.value : (page << 16) | (local.value & 0xFFFF);
}

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ReportDescriptorInfo run() {
    std::size_t offset = 0;
    while (offset < bytes_.size()) {
      const std::uint8_t prefix = bytes_[offset];
      if (prefix == longItemPrefix) {
        // Long items carry nothing this parser uses: skip their data.
        if (offset + 2 >= bytes_.size()) return fail();
        offset += 3 + std::size_t{bytes_[offset + 1]};
        if (offset > bytes_.size()) return fail();
        continue;
      }
      static constexpr std::array<std::size_t, 4> sizes = {0, 1, 2, 4};
      const std::size_t size = sizes[prefix & 0x03];
      if (offset + 1 + size > bytes_.size()) return fail();
      std::uint32_t raw = 0;
      for (std::size_t index = 0; index < size; ++index)
        raw |= std::uint32_t{bytes_[offset + 1 + index]} << (8 * index);
      offset += 1 + size;
      if (!item(static_cast<std::uint8_t>(prefix & 0xFC), raw, size)) return fail();
    }
    if (depth_ != 0) return fail();  // a collection left open: the end is missing
    return finish();
  }

 private:
  using ReportKey = std::pair<ReportType, std::uint8_t>;

  bool item(std::uint8_t tag, std::uint32_t raw, std::size_t size) {
    switch (tag) {
      case Tag::usagePage:
        global_.usagePage = raw & 0xFFFF;
        return true;
      case Tag::logicalMinimum:
        global_.logicalMinimum = signedValue(raw, size);
        return true;
      case Tag::logicalMaximum:
        global_.logicalMaximumRaw = raw;
        global_.logicalMaximumSize = size;
        return true;
      case Tag::reportSize:
        global_.reportSize = raw;
        return true;
      case Tag::reportCount:
        global_.reportCount = raw;
        return true;
      case Tag::reportID:
        // Id 0 is reserved; the kernel refuses such a descriptor.
        if (raw == 0 || raw > 0xFF) return false;
        global_.reportID = static_cast<std::uint8_t>(raw);
        info_.numberedReports = true;
        return true;
      case Tag::push:
        if (stack_.size() >= maxGlobalStackDepth) return false;
        stack_.push_back(global_);
        return true;
      case Tag::pop:
        if (stack_.empty()) return false;
        global_ = stack_.back();
        stack_.pop_back();
        return true;
      case Tag::usage:
        addUsage(LocalUsage{raw, size == 4});
        return true;
      case Tag::usageMinimum:
        local_.minimum = LocalUsage{raw, size == 4};
        return true;
      case Tag::usageMaximum:
        return addUsageRange(LocalUsage{raw, size == 4});
      case Tag::collection:
        return openCollection();
      case Tag::endCollection:
        if (depth_ == 0) return false;
        --depth_;
        local_ = {};
        return true;
      case Tag::input:
        return mainItem(ReportType::input, raw);
      case Tag::output:
        return mainItem(ReportType::output, raw);
      case Tag::feature:
        return mainItem(ReportType::feature, raw);
      default:
        // Other global and local items (units, physical extents, strings,
        // designators, delimiters) do not shape what is presented.
        if ((tag & 0x0C) == 0x00) local_ = {};  // an unknown main item ends the locals
        return true;
    }
  }

  void addUsage(LocalUsage usage) {
    if (local_.usages.size() >= maxUsagesPerItem) {
      local_.truncated = true;
      return;
    }
    local_.usages.push_back(usage);
  }

  bool addUsageRange(LocalUsage maximum) {
    if (!local_.minimum) return false;
    const LocalUsage minimum = *local_.minimum;
    local_.minimum.reset();
    // A range spans usages of one page; a 4-byte end names that page for both.
    const bool hasPage = minimum.hasPage || maximum.hasPage;
    const std::uint32_t page =
        minimum.hasPage ? minimum.value >> 16 : (maximum.hasPage ? maximum.value >> 16 : 0);
    const std::uint32_t first = minimum.value & 0xFFFF;
    const std::uint32_t last = maximum.value & 0xFFFF;
    if (first > last) return false;
    for (std::uint32_t value = first; value <= last; ++value) {
      if (local_.usages.size() >= maxUsagesPerItem) {
        local_.truncated = true;
        break;
      }
      local_.usages.push_back(LocalUsage{hasPage ? (page << 16) | value : value, hasPage});
    }
    return true;
  }

  bool openCollection() {
    if (depth_ >= maxCollectionDepth) return false;
    if (depth_ == 0) {
      const std::uint32_t full =
          local_.usages.empty() ? 0 : fullUsage(local_.usages.front(), global_.usagePage);
      info_.usagePairs.push_back(UsagePair{full >> 16, full & 0xFFFF});
    }
    ++depth_;
    local_ = {};
    return true;
  }

  bool mainItem(ReportType type, std::uint32_t flags) {
    const std::uint64_t bits = std::uint64_t{global_.reportSize} * global_.reportCount;
    auto& total = reportBits_[ReportKey{type, global_.reportID}];
    total = std::min(total + bits, maxReportBits);
    addElements(flags);
    local_ = {};
    return true;
  }

  void addElements(std::uint32_t flags) {
    const bool variable = (flags & 0x02) != 0;
    if (local_.usages.empty()) return;  // padding and unnamed constants are no control
    const std::int64_t minimum = global_.logicalMinimum;
    // A maximum reads as signed only when the minimum is negative, as the kernel
    // reads it; devices write 0..255 as a one-byte 0xFF.
    const std::int64_t maximum =
        minimum < 0 ? signedValue(global_.logicalMaximumRaw, global_.logicalMaximumSize)
                    : std::int64_t{global_.logicalMaximumRaw};
    // A variable field has one element per count, the last usage repeating; an
    // array field one per usage it can report.
    const std::size_t count = variable
                                  ? std::min<std::size_t>(global_.reportCount, maxUsagesPerItem)
                                  : local_.usages.size();
    for (std::size_t index = 0; index < count; ++index) {
      if (info_.elements.size() >= maxElements) {
        info_.complete = false;
        return;
      }
      const auto& local = local_.usages[std::min(index, local_.usages.size() - 1)];
      const std::uint32_t full = fullUsage(local, global_.usagePage);
      info_.elements.push_back(Element{static_cast<std::uint32_t>(info_.elements.size() + 1),
                                       full >> 16, full & 0xFFFF, minimum, maximum});
    }
    if (local_.truncated) info_.complete = false;
  }

  ReportDescriptorInfo fail() {
    info_.complete = false;
    return finish();
  }

  ReportDescriptorInfo finish() {
    const std::size_t idByte = info_.numberedReports ? 1 : 0;
    for (const auto& [key, bits] : reportBits_) {
      if (bits == 0) continue;
      const std::size_t bytes = static_cast<std::size_t>((bits + 7) / 8) + idByte;
      auto& size = key.first == ReportType::input    ? info_.maxInputReportSize
                   : key.first == ReportType::output ? info_.maxOutputReportSize
                                                     : info_.maxFeatureReportSize;
      size = std::max(size, bytes);
    }
    return std::move(info_);
  }

  std::span<const std::uint8_t> bytes_;
  ReportDescriptorInfo info_;
  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  std::size_t depth_ = 0;
  std::map<ReportKey, std::uint64_t> reportBits_;
};

}  // namespace

ReportDescriptorInfo parseReportDescriptor(std::span<const std::uint8_t> descriptor) {
  return Parser(descriptor).run();
}

}  // namespace clikora::platform::hid
