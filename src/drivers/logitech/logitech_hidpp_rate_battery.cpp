// Report rate over the extended and the millisecond report-rate features, and the
// battery charge over the charge-reporting features or the voltage feature.
#include <algorithm>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

constexpr std::uint16_t kExtendedRate = 0x8061;
constexpr std::uint16_t kAdjustableRate = 0x8060;
constexpr std::uint16_t kUnifiedBattery = 0x1004;
constexpr std::uint16_t kBatteryStatus = 0x1000;
constexpr std::uint16_t kBatteryVoltage = 0x1001;

}  // namespace

// Function 1 returns a 16-bit mask, of which only the low 7 bits are checked; bit n offers
// kExtendedRateTable[n] and n is the value written and read back, so mask 0x0041 offers bits 0 and
// 6.
std::vector<LogitechHIDPPInterface::RateOption> LogitechHIDPPInterface::extendedPollingRateOptions(
    std::uint8_t deviceIndex, std::uint8_t featureIndexValue) {
  const auto reply = call(deviceIndex, featureIndexValue, 1);
  if (!reply) return {};
  const int mask = (*reply)[0] * 256 + (*reply)[1];
  std::vector<RateOption> options;
  for (std::uint8_t bit = 0; bit < 7; ++bit)
    if ((mask & (1 << bit)) != 0) options.push_back({hidpp::kExtendedRateTable[bit], bit});
  return options;
}

// Bit ms-1 of function 0's byte offers an interval of ms milliseconds, and ms is the stored value:
// mask 0x0B offers 1, 2 and 4 ms.
std::vector<LogitechHIDPPInterface::RateOption>
LogitechHIDPPInterface::adjustablePollingRateOptions(std::uint8_t deviceIndex,
                                                     std::uint8_t featureIndexValue) {
  const auto reply = call(deviceIndex, featureIndexValue, 0);
  if (!reply) return {};
  const int mask = (*reply)[0];
  std::vector<RateOption> options;
  for (std::uint8_t ms = 1; ms <= 8; ++ms)
    if ((mask & (1 << (ms - 1))) != 0) options.push_back({hidpp::rateForInterval(ms), ms});
  return options;
}

// Cached per device and feature ID, and only when the list is non-empty.
std::vector<LogitechHIDPPInterface::RateOption> LogitechHIDPPInterface::offeredRateOptions(
    std::uint8_t deviceIndex, std::uint16_t featureID, std::uint8_t featureIndexValue) {
  auto& known = rateOptions_[deviceIndex];
  if (const auto it = known.find(featureID); it != known.end()) return it->second;
  // The rates a mouse offers never change, so they are asked for once; a list
  // that did not come is asked for again at the next read.
  auto options = featureID == kExtendedRate
                     ? extendedPollingRateOptions(deviceIndex, featureIndexValue)
                     : adjustablePollingRateOptions(deviceIndex, featureIndexValue);
  if (!options.empty()) known[featureID] = options;
  return options;
}

// The extended feature is preferred; the millisecond feature is used only when the extended one is
// missing or offers nothing. Options are always filled, and the value only when readsValue is set
// and the reply's byte 0 matches an offered value; an unmatched reply leaves the value empty.
LogitechHIDPPInterface::PollingMetrics LogitechHIDPPInterface::pollingMetrics(
    std::uint8_t deviceIndex, bool readsValue) {
  const auto read = [&](std::uint8_t feature, const std::vector<RateOption>& options,
                        std::uint8_t currentFunction) {
    PollingMetrics result;
    for (const auto& option : options) result.options.push_back(option.rate);
    if (!readsValue) return result;
    if (const auto reply = call(deviceIndex, feature, currentFunction)) {
      const auto match = std::find_if(options.begin(), options.end(),
                                      [&](const RateOption& o) { return o.value == (*reply)[0]; });
      if (match != options.end()) result.value = match->rate;
    }
    return result;
  };
  if (const auto extended = featureIndex(kExtendedRate, deviceIndex)) {
    const auto options = offeredRateOptions(deviceIndex, kExtendedRate, *extended);
    if (!options.empty()) return read(*extended, options, 2);
  }
  if (const auto adjustable = featureIndex(kAdjustableRate, deviceIndex)) {
    const auto options = offeredRateOptions(deviceIndex, kAdjustableRate, *adjustable);
    if (!options.empty()) return read(*adjustable, options, 1);
  }
  return {};
}

// hz must equal an offered rate exactly. If the extended feature offers no match, the millisecond
// feature is tried, but a failed write on a matched feature returns false without trying the
// other.
bool LogitechHIDPPInterface::setPollingRate(std::int64_t hz) {
  const auto deviceIndex = resolvedDeviceIndex();
  if (!deviceIndex) return false;
  const auto find = [hz](const std::vector<RateOption>& options) {
    return std::find_if(options.begin(), options.end(),
                        [hz](const RateOption& option) { return option.rate == hz; });
  };
  // A mouse in onboard-profile mode acknowledges the write and keeps its rate, so
  // the rate is read back once.
  const auto writeAndReadBack = [&](std::uint8_t feature, std::uint8_t writeFunction,
                                    std::uint8_t readFunction, std::uint8_t value) {
    if (!call(*deviceIndex, feature, writeFunction, {value})) return false;
    const auto current = call(*deviceIndex, feature, readFunction);
    return current && (*current)[0] == value;
  };
  if (const auto extended = featureIndex(kExtendedRate, *deviceIndex)) {
    const auto options = offeredRateOptions(*deviceIndex, kExtendedRate, *extended);
    if (const auto match = find(options); match != options.end())
      return writeAndReadBack(*extended, 3, 2, match->value);
  }
  if (const auto adjustable = featureIndex(kAdjustableRate, *deviceIndex)) {
    const auto options = offeredRateOptions(*deviceIndex, kAdjustableRate, *adjustable);
    if (const auto match = find(options); match != options.end())
      return writeAndReadBack(*adjustable, 2, 1, match->value);
  }
  return false;
}

// Tried in order unified, status, then voltage. The first two fall through when they give nothing,
// and status replies above 100 also fall through; a missing voltage reply returns nullopt. The
// voltage is read big-endian from bytes 0 and 1.
std::optional<std::int64_t> LogitechHIDPPInterface::batteryPercent(std::uint8_t deviceIndex) {
  if (const auto unified = featureIndex(kUnifiedBattery, deviceIndex))
    if (const auto reply = call(deviceIndex, *unified, 1))
      if (const auto percent = hidpp::unifiedBatteryPercent((*reply)[0], (*reply)[1]))
        return percent;
  if (const auto status = featureIndex(kBatteryStatus, deviceIndex))
    if (const auto reply = call(deviceIndex, *status, 0); reply && (*reply)[0] <= 100)
      return (*reply)[0];
  if (const auto voltage = featureIndex(kBatteryVoltage, deviceIndex)) {
    const auto reply = call(deviceIndex, *voltage, 0);
    if (!reply) return std::nullopt;
    return hidpp::batteryPercentFromVoltage((*reply)[0] * 256 + (*reply)[1]);
  }
  return std::nullopt;
}

}  // namespace clikora
