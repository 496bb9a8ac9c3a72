/*
 * Builds and checks the 90-byte Razer vendor reports and decodes their replies. makeRequest fills
 * the header bytes, copies at most 80 argument bytes and seals the frame with the XOR checksum.
 * acceptsReply compares a reply's header echo and checksum with the request it answers; the
 * decoders then read argument bytes of such an accepted reply. pollingRateValue and
 * stageTableArguments produce the bytes for writes, in the same layouts that pollingRate and
 * dpiStages read back.
 */
#include "drivers/razer/razer_report.hpp"

#include <algorithm>
#include <cmath>

namespace clikora::razer {

namespace {

// Header positions shared by request and reply; byte 0 carries the reply status and stays 0 in a
// request.
constexpr std::size_t statusIndex = 0;
constexpr std::size_t transactionIndex = 1;
constexpr std::size_t dataSizeIndex = 5;
constexpr std::size_t classIndex = 6;
constexpr std::size_t commandIndex = 7;

// The reply's argument k.
std::uint8_t argument(const Report& reply, std::size_t k) {
  // Argument k is byte 8 + k, with no bounds check, so k must stay below 82; dpiStages reaches at
  // most argument 33.
  return reply[argumentOffset + k];
}

// Example: high 0x03, low 0x20 gives 3 × 256 + 32 = 800.
std::int64_t bigEndian(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::int64_t>(high) * 256 + low;
}

}  // namespace

std::uint8_t checksum(std::span<const std::uint8_t> report) {
  std::uint8_t sum = 0;
  // A span shorter than 88 bytes gives a partial XOR rather than a read past its end.
  const std::size_t end = std::min(report.size(), checksumIndex);
  // Starting at byte 2 leaves status and transaction id out of the sum, and stopping before byte
  // 88 keeps the checksum byte out of its own sum.
  for (std::size_t i = 2; i < end; ++i) sum = static_cast<std::uint8_t>(sum ^ report[i]);
  return sum;
}

Report makeRequest(std::uint8_t transactionID, Command command,
                   std::span<const std::uint8_t> arguments) {
  // Value-initialised, so the status byte and unused argument bytes are 0 when the checksum covers
  // them.
  Report request{};
  request[transactionIndex] = transactionID;
  request[dataSizeIndex] = command.dataSize;
  request[classIndex] = command.commandClass;
  request[commandIndex] = command.commandID;
  const std::size_t count = std::min(arguments.size(), maxArguments);
  std::copy_n(arguments.begin(), count, request.begin() + argumentOffset);
  // Computed last, once every covered byte is set.
  request[checksumIndex] = checksum(request);
  return request;
}

bool acceptsReply(const Report& request, std::span<const std::uint8_t> reply) {
  // The size check comes first, so indexing up to byte 88 stays inside the span.
  if (reply.size() != reportSize) return false;
  const std::uint8_t status = reply[statusIndex];
  return (status == 0x01 || status == 0x02) &&
         reply[transactionIndex] == request[transactionIndex] &&
         reply[dataSizeIndex] == request[dataSizeIndex] &&
         reply[classIndex] == request[classIndex] && reply[commandIndex] == request[commandIndex] &&
         reply[checksumIndex] == checksum(reply);
}

std::int64_t batteryPercent(const Report& reply) {
  // Argument 1 is scaled from 0–255 to 0–100: 128 gives 50.2, rounded to 50; 255 gives 100.
  const double percent = std::round(static_cast<double>(argument(reply, 1)) / 255.0 * 100.0);
  return std::clamp(static_cast<std::int64_t>(percent), std::int64_t{0}, std::int64_t{100});
}

std::optional<std::int64_t> dpi(const Report& reply) {
  const std::int64_t value = bigEndian(argument(reply, 1), argument(reply, 2));
  // A zero reading gives none.
  if (value <= 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> pollingRate(const Report& reply) {
  // The three codes match pollingRateValue, so a written rate reads back; any other code gives
  // none.
  switch (argument(reply, 0)) {
    case 0x01:
      return 1000;
    case 0x02:
      return 500;
    case 0x08:
      return 125;
    default:
      return std::nullopt;
  }
}

DPIStages dpiStages(const Report& reply) {
  constexpr std::size_t entrySize = 7;
  // Argument 1 is the active stage counted from 1; argument 2 is the entry count, capped at five.
  const std::size_t active = argument(reply, 1);
  const std::size_t count = std::min<std::size_t>(argument(reply, 2), kMaxStages);
  DPIStages stages;
  for (std::size_t k = 0; k < count; ++k) {
    // Entry k: stage id, X high, X low, Y high, Y low, two more bytes.
    const std::size_t entry = 3 + entrySize * k;
    const std::int64_t x = bigEndian(argument(reply, entry + 1), argument(reply, entry + 2));
    // Zero and repeated X values are skipped: X values 800, 800, 1600 give options {800, 1600}.
    if (x == 0 ||
        std::find(stages.options.begin(), stages.options.end(), x) != stages.options.end())
      continue;
    stages.options.push_back(x);
  }
  // Stage 0 or a stage past the list leaves activeDPI unset; stage 2 with {800, 1600} gives 1600.
  if (active >= 1 && active - 1 < stages.options.size())
    stages.activeDPI = stages.options[active - 1];
  return stages;
}

std::optional<std::uint8_t> pollingRateValue(std::int64_t hz) {
  switch (hz) {
    case 1000:
      return 0x01;
    case 500:
      return 0x02;
    case 125:
      return 0x08;
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> stageTableArguments(
    std::int64_t dpi, const std::vector<std::int64_t>& options) {
  // The frame has room for five stages; a table of any other size would declare a
  // count its content does not hold, and the mouse would keep fewer stages than
  // the driver believes it has.
  if (options.empty() || options.size() > kMaxStages) return std::nullopt;
  // The position of `dpi` becomes the active stage of the table.
  const auto found = std::find(options.begin(), options.end(), dpi);
  if (found == options.end()) return std::nullopt;
  // Each option is written as a high and a low byte, so it must fit in 16 bits.
  if (std::any_of(options.begin(), options.end(),
                  [](std::int64_t option) { return option < 0 || option > 0xFFFF; }))
    return std::nullopt;
  const auto position = static_cast<std::size_t>(found - options.begin());
  // Header: 0x01, the active stage counted from 1, then the count. Example: 1600 among {800, 1600,
  // 3200} gives {0x01, 2, 3}.
  std::vector<std::uint8_t> arguments{0x01, static_cast<std::uint8_t>(position + 1),
                                      static_cast<std::uint8_t>(options.size())};
  for (std::size_t index = 0; index < options.size(); ++index) {
    const auto high = static_cast<std::uint8_t>(options[index] >> 8);
    const auto low = static_cast<std::uint8_t>(options[index] & 0xFF);
    // Each entry is 7 bytes, as dpiStages reads them: index from 0, X high and low, the same value
    // again for Y, then two zeros. For example, 1600 = 0x0640 gives {1, 0x06, 0x40, 0x06, 0x40, 0,
    // 0}. Five stages take 38 bytes, within the 80 argument bytes.
    arguments.insert(arguments.end(),
                     {static_cast<std::uint8_t>(index), high, low, high, low, 0x00, 0x00});
  }
  return arguments;
}

}  // namespace clikora::razer
