/*
 * Builds a device row's one-line text. A disconnected mouse reads only "Disconnected"; otherwise
 * each shown read-out is added in the order battery, DPI, polling rate.
 */
#include "platform/status_item.hpp"

#include <string_view>

namespace clikora::platform {

std::string deviceReadoutSummary(const StatusMenuDeviceReadout& readout) {
  if (!readout.isConnected) return "Disconnected";
  std::string summary;
  auto add = [&summary](bool shown, const std::optional<std::int64_t>& value, std::string_view unit,
                        std::string_view fact) {
    if (!shown) return;
    // The dot goes only between parts, so a row showing only DPI reads "1600 DPI".
    if (!summary.empty()) summary += " \u00B7 ";
    if (value) {
      summary += std::to_string(*value);
      summary += unit;
    } else {
      summary += fact;
      summary += ": Not reported";
    }
  };
  add(readout.showsBattery, readout.batteryPercent, "%", "Battery");
  add(readout.showsDPI, readout.dpi, " DPI", "DPI");
  add(readout.showsPollingRate, readout.pollingRateHz, " Hz", "Polling rate");
  return summary;
}

}  // namespace clikora::platform
