#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_hid.hpp"

namespace clikora::sim {

using Bytes = std::vector<std::uint8_t>;

// One lighting zone of a simulated mouse: its location code, the effect number in
// each effect slot, and the 12-byte record it reads back (zone, effect, parameters).
struct SimLightingZone {
  std::uint16_t location = 1;
  std::vector<std::uint16_t> effectSlots = {0, 1, 3, 10};
  Bytes record = Bytes(12, 0);
};

// What a simulated HID++ 2.0 mouse offers. Features are listed in the order of
// their indexes, starting at 1 (the root feature is index 0).
struct SimHidppMouseSpec {
  std::string name = "G502 X PLUS";
  std::vector<std::uint16_t> features = {0x0003, 0x0005, 0x2202, 0x8061, 0x1004};
  std::uint8_t protocolMajor = 4;
  std::uint8_t transports = 0x04;  // one model id per set bit, in bit order
  std::vector<std::uint16_t> modelIDs = {0xC099};
  // Sensor 0.
  int dpi = 1600;
  int defaultDPI = 1600;
  int yDPI = 0;
  int defaultYDPI = 0;
  std::uint8_t lod = 0;
  std::uint8_t sensorFlags = 0;  // bit 0: separate Y DPI, bit 1: lift-off distance
  // As in onboard-profile mode: DPI and report-rate writes are acknowledged but the
  // mouse keeps its settings.
  bool acknowledgesWithoutApplying = false;
  Bytes dpiList = {0x00, 0x64, 0xE0, 0x64, 0x19, 0x00, 0x00, 0x00};  // 100..6400 by 100
  // Report rate.
  std::uint16_t extendedRateMask = 0x000F;
  std::uint8_t extendedRateIndex = 3;
  std::uint8_t rateMask = 0x01;
  std::uint8_t rateMilliseconds = 1;
  // Battery.
  std::uint8_t batteryPercent = 80;        // unified battery: state of charge
  std::uint8_t batteryLevels = 0;          // unified battery: 8 full, 4 good, 2 low, 1 critical
  std::uint8_t statusBatteryPercent = 80;  // battery status
  std::uint16_t batteryMillivolts = 3859;
  // Colour effects.
  std::vector<SimLightingZone> lightingZones;
  std::optional<std::uint8_t> reportedZoneCount;    // none: the number of zones
  std::optional<std::uint8_t> reportedEffectCount;  // none: the number of slots
  std::uint16_t lightingCapabilities = 0x0001;
  int ignoredLightingWrites = 0;  // zone writes that get no reply, counted down
  bool acceptsLightingWrites = true;
  // Onboard profiles: description, current profile, mode and sectors.
  Bytes onboardDescription = {1, 4, 1, 4, 0, 0, 8, 0x00, 0xFF};
  std::uint8_t currentProfile = 1;
  std::uint8_t profileMode = 1;
  std::optional<std::uint8_t> selectedProfile;
  std::map<std::int64_t, Bytes> sectors;
};

// A simulated HID++ 2.0 mouse that answers requests byte for byte as the protocol
// does: normal replies as long reports echoing device index, feature index and
// function byte, HID++ 2.0 error replies for unknown feature indexes, functions and
// invalid arguments. Thread-safe.
class SimHidppMouse {
 public:
  explicit SimHidppMouse(SimHidppMouseSpec spec = {}) : spec_(std::move(spec)) {}

  // The reply to one 20-byte request addressed to `deviceIndex`, or none when the
  // mouse stays silent.
  std::optional<Bytes> answer(const Bytes& request);

  // The feature at an index never answers this function (all functions when none).
  void silence(std::uint16_t feature, std::optional<std::uint8_t> function = std::nullopt);
  // The mouse answers nothing at all (switched off, out of range).
  void setPoweredOn(bool on);
  [[nodiscard]] bool poweredOn() const;
  [[nodiscard]] SimHidppMouseSpec state() const;
  // The feature id at a feature index (0: the root), none past the last.
  [[nodiscard]] std::optional<std::uint16_t> featureAt(std::uint8_t featureIndex) const;
  void update(const std::function<void(SimHidppMouseSpec&)>& change);

 private:
  std::optional<Bytes> answerFeature(std::uint16_t feature, std::uint8_t function,
                                     const Bytes& parameters, std::uint8_t& error);

  std::optional<Bytes> answerLighting(std::uint8_t function, const Bytes& parameters,
                                      std::uint8_t& error);
  std::optional<Bytes> answerOnboard(std::uint8_t function, const Bytes& parameters,
                                     std::uint8_t& error);

  struct SectorWrite {
    std::int64_t sector = 0;
    std::size_t length = 0;
    Bytes bytes;
  };

  mutable std::mutex mutex_;
  SimHidppMouseSpec spec_;
  std::optional<SectorWrite> sectorWrite_;
  std::set<std::pair<std::uint16_t, int>> silenced_;  // function -1: all
  bool poweredOn_ = true;
};

// What a fault does to the reply of a request it matches.
enum class SimReplyFault {
  drop,             // the request is taken, no reply comes
  late,             // the reply comes only after the next request's
  errorReply,       // a HID++ 2.0 error reply with the rule's code
  wrongSoftwareID,  // the reply echoes another software id
  shortReport,      // the reply is cut to a short report's 7 bytes
  longReport,       // the reply comes padded to 64 bytes
};

// A fault for the requests at a device index, to a feature (by feature id, not
// index) and function; an absent field matches every request. It applies to the
// next `times` matching requests, or to all of them when none.
struct SimHidppFault {
  SimReplyFault fault = SimReplyFault::drop;
  std::optional<std::uint8_t> deviceIndex;
  std::optional<std::uint16_t> feature;
  std::optional<std::uint8_t> function;
  std::optional<int> times;
  std::uint8_t errorCode = 0x05;  // HID++ 2.0 "hardware error"
};

// Routes the requests that a simulated HID device receives to simulated mice: a
// wired mouse answers at index 0xFF; a receiver answers HID++ 1.0 errors for
// itself and for empty or switched-off slots, and passes slots 1 to 6 on to the
// mice paired there. Replies are injected as input reports. Every request and
// reply is logged, so a test can check the exact bytes on the wire.
class SimHidppBus {
 public:
  static std::shared_ptr<SimHidppBus> wired(const std::shared_ptr<SimHidDevice>& device,
                                            std::shared_ptr<SimHidppMouse> mouse);
  static std::shared_ptr<SimHidppBus> receiver(
      const std::shared_ptr<SimHidDevice>& device,
      std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots);

  // While set, requests reach the mice but no reply comes back (a stalled link).
  void dropReplies(bool drop);
  void addFault(SimHidppFault fault);
  void clearFaults();
  // Pairs `mouse` in a receiver slot in place of whatever was there (none: the
  // slot empties), as re-pairing another mouse does.
  void pair(std::uint8_t slot, std::shared_ptr<SimHidppMouse> mouse);
  // Runs `action` once, when the next request arrives and before it is answered
  // (a test unplugs the receiver there).
  void onNextRequest(std::function<void()> action);
  // Sends `count` input reports that answer no request.
  void sendUnsolicited(const Bytes& report, int count = 1);
  // The next `times` output reports (all when none) are refused by the device.
  void failSends(std::optional<int> times = std::nullopt);

  // The requests received and the replies sent, oldest first.
  [[nodiscard]] std::vector<Bytes> requests() const;
  [[nodiscard]] std::vector<Bytes> replies() const;
  void clearLog();

 private:
  static std::shared_ptr<SimHidppBus> receiverOrWired(
      const std::shared_ptr<SimHidDevice>& device,
      std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots, bool isReceiver);
  void handle(SimHidDevice& device, const SentReport& report);
  // The fault that applies to this request, counted down; none when no rule does.
  std::optional<SimHidppFault> takeFaultLocked(std::uint8_t deviceIndex,
                                               const std::shared_ptr<SimHidppMouse>& mouse,
                                               const Bytes& request);

  mutable std::mutex mutex_;
  std::weak_ptr<SimHidDevice> device_;
  bool isReceiver_ = false;
  bool dropReplies_ = false;
  std::map<std::uint8_t, std::shared_ptr<SimHidppMouse>> slots_;
  std::vector<SimHidppFault> faults_;
  std::vector<Bytes> late_;
  std::function<void()> nextRequestAction_;
  std::vector<Bytes> requests_;
  std::vector<Bytes> replies_;
};

// Sector bytes with their CRC in the last two bytes.
Bytes withCRC(Bytes sector);
// A directory sector of `size` bytes naming the sector of each profile.
Bytes directorySector(std::size_t size, const std::vector<std::int64_t>& profileSectors);

// The request report a driver sends: long report, software id 0x0A.
Bytes request(std::uint8_t deviceIndex, std::uint8_t featureIndex, std::uint8_t function,
              Bytes parameters = {});
// A long-report reply with the given parameters.
Bytes reply(std::uint8_t deviceIndex, std::uint8_t featureIndex, std::uint8_t function,
            Bytes parameters = {});

}  // namespace clikora::sim
