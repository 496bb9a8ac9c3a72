#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/uuid.hpp"
#include "platform/sim/mice/sim_vendor_mouse.hpp"
#include "platform/sim/sim_bluetooth.hpp"

namespace clikora::sim {

using SimRazerBluetoothKey = std::array<std::uint8_t, 4>;

struct SimRazerBluetoothStage {
  std::uint8_t id = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t reserved = 0;
  std::uint8_t tail = 0;
  bool operator==(const SimRazerBluetoothStage&) const = default;
};

struct SimRazerBluetoothMouseState {
  std::optional<std::uint8_t> batteryLevel = 80;  // none: the Battery Level read fails
  std::uint8_t vendorBattery = 0xCC;
  std::uint8_t activeStageID = 1;
  std::vector<SimRazerBluetoothStage> stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 3200, 3200}};
};

// One request as the mouse reassembled it.
struct SimRazerBluetoothRequest {
  std::uint8_t id = 0;
  SimRazerBluetoothKey key{};
  platform::bluetooth::Bytes payload;
  bool operator==(const SimRazerBluetoothRequest&) const = default;
};

// How a reply's payload travels: after the header in the same frame, or in frames
// of up to 20 bytes after a header frame of 8.
enum class SimRazerBluetoothReplyLayout { inlinePayload, separateFrames };

namespace detail {

// What the Bluetooth engine keeps beside the state: the request being reassembled,
// the requests taken, and how it answers.
struct SimRazerBluetoothMouseShared : SimMouseShared<SimRazerBluetoothMouseState> {
  using Bytes = platform::bluetooth::Bytes;

  SimRazerBluetoothReplyLayout layout = SimRazerBluetoothReplyLayout::separateFrames;
  SimStatusOverrides<SimRazerBluetoothKey> statusOverrides;
  std::vector<Bytes> leadingFrames;
  std::vector<SimRazerBluetoothRequest> requests;
  std::optional<SimRazerBluetoothRequest> inProgress;
  std::size_t expectedLength = 0;

  // Takes one write; returns the frames to notify when a request is complete.
  std::vector<Bytes> receive(const Bytes& write);
  std::vector<Bytes> answer(const SimRazerBluetoothRequest& request);
  Bytes stageTable() const;
  void applyStageTable(const Bytes& payload);
};

}  // namespace detail

// A Razer mouse on Bluetooth LE behind a simulated radio: the standard Battery
// service and the vendor service. It reassembles each request from its writes (an
// 8-byte header, then the payload in pieces until the declared length is in) and
// answers with notifications: a header frame [id, length, 0 x5, status] and the
// payload, inline or in frames of its own. It knows the vendor battery, the
// stage-table read and the stage-table write. Thread-safe.
class SimRazerBluetoothMouse : public SimVendorMouse<detail::SimRazerBluetoothMouseShared> {
 public:
  using Bytes = platform::bluetooth::Bytes;
  using Key = SimRazerBluetoothKey;
  using Stage = SimRazerBluetoothStage;
  using State = SimRazerBluetoothMouseState;
  using Request = SimRazerBluetoothRequest;
  using ReplyLayout = SimRazerBluetoothReplyLayout;

  static constexpr Key batteryKey = {0x05, 0x81, 0x00, 0x01};
  static constexpr Key stageReadKey = {0x0B, 0x84, 0x01, 0x00};
  static constexpr Key stageWriteKey = {0x0B, 0x04, 0x01, 0x00};

  // The GATT table the mouse offers: Battery (180F: 2A19) and the vendor service.
  static std::vector<SimGattService> gattTable();

  // Adds the mouse to `system`, its link up when `connected`.
  SimRazerBluetoothMouse(SimBluetoothSystem& system, Uuid identifier, std::string name,
                         bool connected = true);

  [[nodiscard]] const std::shared_ptr<SimBluetoothDevice>& device() const { return device_; }

  [[nodiscard]] std::vector<Request> requests() const;
  void setReplyLayout(ReplyLayout layout);
  // Answers the next `times` requests of `key` with `status` and no payload.
  void answerWithStatus(const Key& key, std::uint8_t status, int times = 1000);
  // Frames sent, unasked, before each reply (say, a reply to another request).
  void setLeadingFrames(std::vector<Bytes> frames);

 private:
  std::shared_ptr<SimBluetoothDevice> device_;
};

}  // namespace clikora::sim
