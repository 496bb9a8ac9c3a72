/*
 * Simulates HID++ mice and the wired link or receiver they answer through. SimHidppBus installs
 * itself as a SimHidDevice's sent-report handler and logs each 20-byte output report with ID 0x11.
 * It routes the report by device index to a paired SimHidppMouse, or answers with a receiver short
 * error. At most one matching fault rule then alters the reply. The reply is injected back as an
 * input report, after any replies held back as late. SimHidppMouse::answer maps the feature index
 * to a feature ID through the spec's feature list and dispatches to handlers that read or change
 * the spec under the mouse's mutex.
 */
#include "platform/sim/mice/sim_hidpp_mouse.hpp"

#include <algorithm>

namespace clikora::sim {

namespace {

// Goes into the low nibble of byte 3 of every request built here; a normal reply copies byte 3, so
// it comes back unchanged.
constexpr std::uint8_t kSoftwareID = 0x0A;
constexpr std::uint8_t kErrorInvalidArgument = 0x02;
constexpr std::uint8_t kErrorInvalidFeatureIndex = 0x06;
constexpr std::uint8_t kErrorInvalidFunction = 0x07;
// Put in the error out-parameter by a handler to make answer() return no reply instead of an error
// report.
constexpr std::uint8_t kSilent = 0xFF;  // not an error code: no reply at all
// HID++ 1.0 error codes of a receiver.
constexpr std::uint8_t kErrorInvalidSubID = 0x01;
constexpr std::uint8_t kErrorUnknownDevice = 0x08;
constexpr std::uint8_t kErrorResource = 0x09;

// Big-endian halves of a 16-bit value; bits above 16 are dropped. For example, 1600 (0x0640) gives
// 0x06 and 0x40.
std::uint8_t hi(int value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
std::uint8_t lo(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// One page of an encoded DPI list: `size` bytes from page × size, zero padded.
Bytes page(const Bytes& list, std::size_t pageNumber, std::size_t size) {
  // For example, a 20-byte list read as page 1 of size 15 gives list bytes 15 to 19 followed by 10
  // zeros.
  Bytes bytes(size, 0);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = pageNumber * size + i;
    if (at < list.size()) bytes[i] = list[at];
  }
  return bytes;
}

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF), bit by bit as the mouse's
// firmware checks a profile sector; deliberately not the driver's table-free form.
std::uint16_t crc16(const Bytes& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

Bytes shortError(std::uint8_t deviceIndex, std::uint8_t featureIndex, std::uint8_t functionByte,
                 std::uint8_t code) {
  // A 7-byte short report (ID 0x10) with sub-ID 0x8F that echoes the request's feature index and
  // function byte before the receiver error code.
  return {0x10, deviceIndex, 0x8F, featureIndex, functionByte, code, 0x00};
}

}  // namespace

Bytes request(std::uint8_t deviceIndex, std::uint8_t featureIndex, std::uint8_t function,
              Bytes parameters) {
  // A 20-byte long report: parameters past 16 bytes are cut, and shorter ones are zero-padded.
  Bytes bytes(20, 0);
  bytes[0] = 0x11;
  bytes[1] = deviceIndex;
  bytes[2] = featureIndex;
  // The function goes in the high nibble; for example, function 3 gives 0x3A.
  bytes[3] = static_cast<std::uint8_t>((function << 4) | kSoftwareID);
  std::copy_n(parameters.begin(), std::min<std::size_t>(parameters.size(), 16), bytes.begin() + 4);
  return bytes;
}

Bytes reply(std::uint8_t deviceIndex, std::uint8_t featureIndex, std::uint8_t function,
            Bytes parameters) {
  // Same layout as a request, because a normal mouse reply copies the request's first four bytes.
  return request(deviceIndex, featureIndex, function, std::move(parameters));
}

void SimHidppMouse::silence(std::uint16_t feature, std::optional<std::uint8_t> function) {
  std::lock_guard lock(mutex_);
  // A function of -1 stands for every function of the feature; answer() checks both keys.
  silenced_.insert({feature, function ? *function : -1});
}

void SimHidppMouse::setPoweredOn(bool on) {
  std::lock_guard lock(mutex_);
  poweredOn_ = on;
}

bool SimHidppMouse::poweredOn() const {
  std::lock_guard lock(mutex_);
  return poweredOn_;
}

std::optional<std::uint16_t> SimHidppMouse::featureAt(std::uint8_t featureIndex) const {
  std::lock_guard lock(mutex_);
  // Index 0 is always the root feature; indexes 1 to n map to features[0] to features[n-1].
  if (featureIndex == 0) return 0x0000;
  if (featureIndex > spec_.features.size()) return std::nullopt;
  return spec_.features[featureIndex - 1u];
}

SimHidppMouseSpec SimHidppMouse::state() const {
  std::lock_guard lock(mutex_);
  return spec_;
}

void SimHidppMouse::update(const std::function<void(SimHidppMouseSpec&)>& change) {
  std::lock_guard lock(mutex_);
  change(spec_);
}

std::optional<Bytes> SimHidppMouse::answer(const Bytes& requestBytes) {
  std::lock_guard lock(mutex_);
  // A powered-off mouse, or a report under 20 bytes, gets no reply at all. The length check also
  // guarantees the 16 parameter bytes that the handlers index directly.
  if (!poweredOn_ || requestBytes.size() < 20) return std::nullopt;
  const std::uint8_t deviceIndex = requestBytes[1];
  const std::uint8_t featureIndex = requestBytes[2];
  const std::uint8_t functionByte = requestBytes[3];
  const auto function = static_cast<std::uint8_t>(functionByte >> 4);
  const Bytes parameters(requestBytes.begin() + 4, requestBytes.end());
  // An error reply puts 0xFF in the feature index byte, then the request's feature index, its
  // function byte and the code.
  auto error = [&](std::uint8_t code) {
    Bytes bytes(20, 0);
    bytes[0] = 0x11;
    bytes[1] = deviceIndex;
    bytes[2] = 0xFF;
    bytes[3] = featureIndex;
    bytes[4] = functionByte;
    bytes[5] = code;
    return bytes;
  };
  // Echoes report ID, device index, feature index and function/software-ID byte, followed by up to
  // 16 value bytes.
  auto normal = [&](const Bytes& values) {
    Bytes bytes(20, 0);
    std::copy_n(requestBytes.begin(), 4, bytes.begin());
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 16), bytes.begin() + 4);
    return bytes;
  };

  std::uint16_t feature = 0x0000;
  if (featureIndex != 0) {
    // An unknown index is reported before silencing is checked, so silencing cannot hide it.
    if (featureIndex > spec_.features.size()) return error(kErrorInvalidFeatureIndex);
    feature = spec_.features[featureIndex - 1u];
  }
  if (silenced_.contains({feature, -1}) || silenced_.contains({feature, function}))
    return std::nullopt;
  // Any handler that returns nothing without setting a code yields invalid function. This covers
  // unknown features and functions: for example, feature 0x1004 with function 0 gives error 0x07.
  std::uint8_t code = kErrorInvalidFunction;
  if (auto values = answerFeature(feature, function, parameters, code)) return normal(*values);
  if (code == kSilent) return std::nullopt;
  return error(code);
}

std::optional<Bytes> SimHidppMouse::answerFeature(std::uint16_t feature, std::uint8_t function,
                                                  const Bytes& p, std::uint8_t& error) {
  auto& s = spec_;
  switch (feature) {
    case 0x0000:
      if (function == 0) {
        // The wanted feature ID is big-endian in p[0..1], and the reply is its 1-based position,
        // or 0 when absent. For example, with features {0x0001, 0x2201}, asking for 0x2201 gives
        // 2.
        const std::uint16_t wanted = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        const auto it = std::find(s.features.begin(), s.features.end(), wanted);
        const auto index =
            it == s.features.end() ? 0 : static_cast<int>(it - s.features.begin()) + 1;
        return Bytes{static_cast<std::uint8_t>(index), 0, 0};
      }
      // The third parameter byte is echoed back in the third reply byte.
      if (function == 1) return Bytes{s.protocolMajor, 0, p[2]};
      return std::nullopt;
    case 0x0003:
      if (function == 0) {
        // Byte 0 is 1 and byte 6 holds the transports. Model IDs start at byte 7, two big-endian
        // bytes each; the bound stops at i = 4, so at most four fit and byte 15 stays zero.
        Bytes bytes(16, 0);
        bytes[0] = 1;
        bytes[6] = s.transports;
        for (std::size_t i = 0; i < s.modelIDs.size() && 7 + 2 * i + 1 < 16; ++i) {
          bytes[7 + 2 * i] = hi(s.modelIDs[i]);
          bytes[8 + 2 * i] = lo(s.modelIDs[i]);
        }
        return bytes;
      }
      return std::nullopt;
    case 0x0005:
      // The length is cut to one byte. Function 1 returns 16 characters starting at offset p[0],
      // zero-padded past the end of the name.
      if (function == 0) return Bytes{static_cast<std::uint8_t>(s.name.size())};
      if (function == 1) {
        Bytes bytes(16, 0);
        for (std::size_t i = 0; i < 16 && p[0] + i < s.name.size(); ++i)
          bytes[i] = static_cast<std::uint8_t>(s.name[p[0] + i]);
        return bytes;
      }
      return std::nullopt;
    case 0x2201:
      if (function == 1) {
        Bytes bytes{0x00};
        // The page number is p[2]; a zero byte and a 15-byte page fill the 16 reply bytes.
        const auto list = page(s.dpiList, p[2], 15);
        bytes.insert(bytes.end(), list.begin(), list.end());
        return bytes;
      }
      if (function == 2) return Bytes{0, hi(s.dpi), lo(s.dpi), hi(s.defaultDPI), lo(s.defaultDPI)};
      if (function == 3) {
        // With acknowledgesWithoutApplying set, the echo is still sent but the DPI keeps its old
        // value.
        if (!s.acknowledgesWithoutApplying) s.dpi = p[1] << 8 | p[2];
        return Bytes{0, p[1], p[2]};
      }
      return std::nullopt;
    case 0x2202:
      if (function == 1) return Bytes{0, 0, s.sensorFlags};
      if (function == 2) {
        // Two zero bytes and the page number, then 13 list bytes, make 16 reply bytes.
        Bytes bytes{0x00, 0x00, p[2]};
        const auto list = page(s.dpiList, p[2], 13);
        bytes.insert(bytes.end(), list.begin(), list.end());
        return bytes;
      }
      // X and Y DPI, current and default, big-endian, followed by the lift-off distance byte.
      if (function == 5)
        return Bytes{0,          hi(s.dpi),  lo(s.dpi),         hi(s.defaultDPI),  lo(s.defaultDPI),
                     hi(s.yDPI), lo(s.yDPI), hi(s.defaultYDPI), lo(s.defaultYDPI), s.lod};
      if (function == 6) {
        if (!s.acknowledgesWithoutApplying) {
          // Again applied only without acknowledgesWithoutApplying; the echo of p[1..5] is sent
          // either way.
          s.dpi = p[1] << 8 | p[2];
          s.yDPI = p[3] << 8 | p[4];
          s.lod = p[5];
        }
        return Bytes{0, p[1], p[2], p[3], p[4], p[5]};
      }
      return std::nullopt;
    case 0x8061:
      if (function == 1) return Bytes{hi(s.extendedRateMask), lo(s.extendedRateMask)};
      if (function == 2) return Bytes{s.extendedRateIndex};
      if (function == 3) {
        // The index must be 0 to 15 with its bit set in the mask. For example, mask 0x0005 accepts
        // 0 and 2 and rejects 1 as an invalid argument.
        if (p[0] > 15 || (s.extendedRateMask & (1 << p[0])) == 0) {
          error = kErrorInvalidArgument;
          return std::nullopt;
        }
        if (!s.acknowledgesWithoutApplying) s.extendedRateIndex = p[0];
        return Bytes{};
      }
      return std::nullopt;
    case 0x8060:
      if (function == 0) return Bytes{s.rateMask};
      if (function == 1) return Bytes{s.rateMilliseconds};
      if (function == 2) {
        // Milliseconds must be 1 to 8 with bit (ms - 1) set in the mask. For example, mask 0x0B
        // accepts 1, 2 and 4.
        if (p[0] < 1 || p[0] > 8 || (s.rateMask & (1 << (p[0] - 1))) == 0) {
          error = kErrorInvalidArgument;
          return std::nullopt;
        }
        if (!s.acknowledgesWithoutApplying) s.rateMilliseconds = p[0];
        return Bytes{};
      }
      return std::nullopt;
    case 0x1004:
      if (function == 1) return Bytes{s.batteryPercent, s.batteryLevels, 0, 0};
      return std::nullopt;
    case 0x1000:
      if (function == 0) return Bytes{s.statusBatteryPercent, 0, 0};
      return std::nullopt;
    case 0x1001:
      if (function == 0) return Bytes{hi(s.batteryMillivolts), lo(s.batteryMillivolts), 0};
      return std::nullopt;
    case 0x8070:
      // These two features have their own handlers, which share the error out-parameter.
      return answerLighting(function, p, error);
    case 0x8100:
      return answerOnboard(function, p, error);
    default:
      return std::nullopt;
  }
}

std::optional<Bytes> SimHidppMouse::answerLighting(std::uint8_t function, const Bytes& p,
                                                   std::uint8_t& error) {
  auto& s = spec_;
  // The count is cut to one byte; reportedZoneCount, when set, is advertised in its place while
  // the real zones stay.
  const auto zoneCount = static_cast<std::uint8_t>(s.lightingZones.size());
  // p[0] is the zone index. Each break below falls through to the invalid argument error after the
  // switch.
  const bool knownZone = p[0] < s.lightingZones.size();
  switch (function) {
    case 0:
      return Bytes{s.reportedZoneCount.value_or(zoneCount), 0, 0, hi(s.lightingCapabilities),
                   lo(s.lightingCapabilities)};
    case 1: {
      if (!knownZone) break;
      const auto& zone = s.lightingZones[p[0]];
      return Bytes{
          p[0], hi(zone.location), lo(zone.location),
          s.reportedEffectCount.value_or(static_cast<std::uint8_t>(zone.effectSlots.size()))};
    }
    case 2: {
      if (!knownZone || p[1] >= s.lightingZones[p[0]].effectSlots.size()) break;
      const auto number = s.lightingZones[p[0]].effectSlots[p[1]];
      return Bytes{p[0], p[1], hi(number), lo(number)};
    }
    case 3: {
      // While ignoredLightingWrites counts down, or while writes are not accepted, a write gets no
      // reply and changes nothing. For example, with a count of 2, the first two writes are silent
      // and the third is applied.
      if (s.ignoredLightingWrites > 0 || !s.acceptsLightingWrites) {
        if (s.ignoredLightingWrites > 0) --s.ignoredLightingWrites;
        error = kSilent;
        return std::nullopt;
      }
      if (!knownZone) break;
      auto& zone = s.lightingZones[p[0]];
      if (p[1] >= zone.effectSlots.size()) break;
      // The record becomes the zone index, the low byte of the chosen slot's effect number, then
      // p[2..11]. The record must hold at least 12 bytes.
      zone.record[0] = p[0];
      zone.record[1] = static_cast<std::uint8_t>(zone.effectSlots[p[1]]);
      std::copy_n(p.begin() + 2, 10, zone.record.begin() + 2);
      return Bytes{p[0]};
    }
    // Acknowledged with an empty payload; no state changes.
    case 8:
      return Bytes{};
    case 14:
      if (!knownZone) break;
      return s.lightingZones[p[0]].record;
    default:
      return std::nullopt;
  }
  error = kErrorInvalidArgument;
  return std::nullopt;
}

std::optional<Bytes> SimHidppMouse::answerOnboard(std::uint8_t function, const Bytes& p,
                                                  std::uint8_t& error) {
  auto& s = spec_;
  switch (function) {
    case 0:
      // Returned as stored; normal() keeps at most 16 bytes of it.
      return s.onboardDescription;
    case 1:
      // Stored without any check on its value.
      s.profileMode = p[0];
      return Bytes{};
    case 2:
      return Bytes{s.profileMode};
    case 3:
      // Only selectedProfile changes; function 4 keeps reporting currentProfile.
      s.selectedProfile = p[1];
      return Bytes{};
    case 4:
      return Bytes{0, s.currentProfile};
    case 5: {
      // Reads 16 bytes of sector p[0..1] at offset p[2..3]. For example, in a 256-byte sector
      // offset 240 works and offset 241 is an invalid argument.
      const auto sector = s.sectors.find(p[0] << 8 | p[1]);
      const std::size_t offset = static_cast<std::size_t>(p[2] << 8 | p[3]);
      if (sector == s.sectors.end() || offset + 16 > sector->second.size()) break;
      return Bytes(sector->second.begin() + static_cast<std::ptrdiff_t>(offset),
                   sector->second.begin() + static_cast<std::ptrdiff_t>(offset + 16));
    }
    case 6:
      // Starts a write of length p[4..5] to sector p[0..1], discarding any unfinished one.
      // Function 7 appends 16 bytes per call, and function 8 commits.
      sectorWrite_ = SectorWrite{p[0] << 8 | p[1], static_cast<std::size_t>(p[4] << 8 | p[5]), {}};
      return Bytes{};
    case 7:
      // Chunks without a started write are an invalid argument.
      if (!sectorWrite_) break;
      sectorWrite_->bytes.insert(sectorWrite_->bytes.end(), p.begin(), p.begin() + 16);
      return Bytes{};
    case 8:
      // Committing before enough bytes arrived is an invalid argument, and the pending write stays
      // open for more chunks. For example, length 40 takes three chunks (48 bytes), which are
      // trimmed to 40.
      if (!sectorWrite_ || sectorWrite_->bytes.size() < sectorWrite_->length) break;
      sectorWrite_->bytes.resize(sectorWrite_->length);
      s.sectors[sectorWrite_->sector] = sectorWrite_->bytes;
      sectorWrite_.reset();
      return Bytes{};
    default:
      return std::nullopt;
  }
  error = kErrorInvalidArgument;
  return std::nullopt;
}

Bytes withCRC(Bytes sector) {
  // The CRC covers every byte but the last two and is stored big-endian there; the sector needs at
  // least two bytes.
  const auto crc = crc16(Bytes(sector.begin(), sector.end() - 2));
  sector[sector.size() - 2] = hi(crc);
  sector[sector.size() - 1] = lo(crc);
  return sector;
}

Bytes directorySector(std::size_t size, const std::vector<std::int64_t>& profileSectors) {
  // Unused bytes stay 0xFF. Each profile takes a 4-byte entry: its sector number big-endian (cut
  // to 16 bits), then 1, then 0.
  Bytes sector(size, 0xFF);
  for (std::size_t i = 0; i < profileSectors.size(); ++i) {
    sector[4 * i] = hi(static_cast<int>(profileSectors[i]));
    sector[4 * i + 1] = lo(static_cast<int>(profileSectors[i]));
    sector[4 * i + 2] = 1;
    sector[4 * i + 3] = 0;
  }
  return withCRC(std::move(sector));
}

std::shared_ptr<SimHidppBus> SimHidppBus::wired(const std::shared_ptr<SimHidDevice>& device,
                                                std::shared_ptr<SimHidppMouse> mouse) {
  // A wired link has one mouse at device index 0xFF and no receiver behaviour.
  return receiverOrWired(device, {{0xFF, std::move(mouse)}}, false);
}

std::shared_ptr<SimHidppBus> SimHidppBus::receiver(
    const std::shared_ptr<SimHidDevice>& device,
    std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots) {
  return receiverOrWired(device, std::move(slots), true);
}

std::shared_ptr<SimHidppBus> SimHidppBus::receiverOrWired(
    const std::shared_ptr<SimHidDevice>& device,
    std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots, bool isReceiver) {
  auto bus = std::make_shared<SimHidppBus>();
  bus->isReceiver_ = isReceiver;
  bus->slots_ = std::move(slots);
  bus->device_ = device;
  // The device keeps the bus; the bus knows the device only weakly.
  device->setSentReportHandler(
      [bus](SimHidDevice& target, const SentReport& report) { bus->handle(target, report); });
  return bus;
}

void SimHidppBus::dropReplies(bool drop) {
  std::lock_guard lock(mutex_);
  dropReplies_ = drop;
}

void SimHidppBus::addFault(SimHidppFault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void SimHidppBus::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void SimHidppBus::pair(std::uint8_t slot, std::shared_ptr<SimHidppMouse> mouse) {
  std::lock_guard lock(mutex_);
  // Passing a null mouse unpairs the slot.
  if (mouse)
    slots_[slot] = std::move(mouse);
  else
    slots_.erase(slot);
}

void SimHidppBus::onNextRequest(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  // Runs once, on the next handled request, after that request is logged and before it is
  // answered.
  nextRequestAction_ = std::move(action);
}

void SimHidppBus::sendUnsolicited(const Bytes& report, int count) {
  const auto device = device_.lock();
  if (!device || report.empty()) return;
  // Each copy uses the report's first byte as its report ID; nothing is sent once the device is
  // gone.
  for (int i = 0; i < count; ++i) device->injectInputReport(report[0], report);
}

void SimHidppBus::failSends(std::optional<int> times) {
  // Affects the device's set-report calls, not the bus's replies; nothing happens once the device
  // is gone.
  if (const auto device = device_.lock())
    device->fail(SimHidOperation::setReport, platform::hid::Status::ioError, times);
}

std::vector<Bytes> SimHidppBus::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<Bytes> SimHidppBus::replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

void SimHidppBus::clearLog() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  replies_.clear();
}

std::optional<SimHidppFault> SimHidppBus::takeFaultLocked(
    std::uint8_t deviceIndex, const std::shared_ptr<SimHidppMouse>& mouse, const Bytes& request) {
  // Takes the first rule whose set fields all match; unset fields match anything. The caller holds
  // mutex_.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    SimHidppFault& rule = *it;
    if (rule.deviceIndex && *rule.deviceIndex != deviceIndex) continue;
    if (rule.function && *rule.function != (request[3] >> 4)) continue;
    // Features are compared through the mouse's feature at the request's index, so with no mouse a
    // feature rule never matches.
    if (rule.feature && (!mouse || mouse->featureAt(request[2]) != rule.feature)) continue;
    const SimHidppFault taken = rule;
    // A rule without times stays for good. Otherwise it is removed when its count reaches zero;
    // the copy is taken first because erasing invalidates the reference.
    if (rule.times && --*rule.times <= 0) faults_.erase(it);
    return taken;
  }
  return std::nullopt;
}

void SimHidppBus::handle(SimHidDevice& device, const SentReport& report) {
  // Anything but a 20-byte output report with ID 0x11 is ignored and not logged.
  if (report.type != platform::hid::ReportType::output || report.reportID != 0x11 ||
      report.bytes.size() != 20 || report.bytes[0] != 0x11)
    return;
  const std::uint8_t deviceIndex = report.bytes[1];
  std::shared_ptr<SimHidppMouse> mouse;
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(report.bytes);
    if (const auto it = slots_.find(deviceIndex); it != slots_.end()) mouse = it->second;
    // Exchanging empties the slot, so the action runs only once.
    action = std::exchange(nextRequestAction_, {});
  }
  // Runs outside the bus lock, so it may call back into the bus or a mouse.
  if (action) action();

  std::optional<Bytes> answer;
  // The receiver answers for itself at index 0xFF or 0x00. On a receiver, a silent mouse that is
  // powered off becomes a resource error, and an empty slot 1 to 6 an unknown-device error. Other
  // requests get no reply.
  if (isReceiver_ && (deviceIndex == 0xFF || deviceIndex == 0x00)) {
    answer = shortError(deviceIndex, report.bytes[2], report.bytes[3], kErrorInvalidSubID);
  } else if (mouse) {
    answer = mouse->answer(report.bytes);
    if (!answer && isReceiver_ && !mouse->poweredOn())
      answer = shortError(deviceIndex, report.bytes[2], report.bytes[3], kErrorResource);
  } else if (isReceiver_ && deviceIndex >= 1 && deviceIndex <= 6) {
    answer = shortError(deviceIndex, report.bytes[2], report.bytes[3], kErrorUnknownDevice);
  }

  std::vector<Bytes> outgoing;
  {
    std::lock_guard lock(mutex_);
    // A matching rule is used up even when there is no answer for it to change.
    const auto fault = takeFaultLocked(deviceIndex, mouse, report.bytes);
    if (fault && answer) {
      Bytes& bytes = *answer;
      switch (fault->fault) {
        case SimReplyFault::drop:
          answer.reset();
          break;
        case SimReplyFault::late:
          // Held back and delivered just ahead of the next answer that goes out.
          late_.push_back(bytes);
          answer.reset();
          break;
        case SimReplyFault::errorReply:
          // Becomes an error reply that echoes the request's report ID, device index, feature
          // index and function byte, with the rule's code.
          bytes = Bytes(20, 0);
          std::copy_n(report.bytes.begin(), 2, bytes.begin());
          bytes[2] = 0xFF;
          bytes[3] = report.bytes[2];
          bytes[4] = report.bytes[3];
          bytes[5] = fault->errorCode;
          break;
        case SimReplyFault::wrongSoftwareID:
          // Bumps the software-ID nibble with wraparound: for example, 0x3A becomes 0x3B and 0x3F
          // becomes 0x30.
          bytes[3] = static_cast<std::uint8_t>((bytes[3] & 0xF0) | ((bytes[3] + 1) & 0x0F));
          break;
        case SimReplyFault::shortReport:
          // Cut to 7 bytes and relabelled as a short report.
          bytes.resize(7);
          bytes[0] = 0x10;
          break;
        case SimReplyFault::longReport:
          bytes.resize(64, 0);
          break;
      }
    }
    // Dropping also keeps any held late replies queued, since they go out only alongside an
    // answer.
    if (dropReplies_) answer.reset();
    if (answer) {
      // Late replies go out first, oldest first, then the answer; all of them are logged.
      outgoing = std::exchange(late_, {});
      outgoing.push_back(std::move(*answer));
    }
    replies_.insert(replies_.end(), outgoing.begin(), outgoing.end());
  }
  for (auto& bytes : outgoing) {
    // Injected after the lock is released, each under its own first byte as report ID.
    const std::uint8_t reportID = bytes[0];
    device.injectInputReport(reportID, std::move(bytes));
  }
}

}  // namespace clikora::sim
