/*
 * Simulates a Razer mouse on Bluetooth LE as a GATT peripheral with a standard battery service and
 * a vendor service, where requests are written to one characteristic and replies arrive as
 * notifications on another. The write handler reassembles writes into requests (a header, then
 * payload chunks), logs each one and answers it from state shared under one mutex. The answer
 * covers the battery, reading and writing the DPI stage table, and a failure status for any other
 * key. Tests shape replies through that same state: frame layout, per-key status overrides, frames
 * sent before each reply, and silence.
 */
#include "platform/sim/mice/sim_razer_bluetooth_mouse.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace clikora::sim {

namespace {

using platform::bluetooth::GattUuid;

GattUuid vendor(const char* text) {
  return GattUuid::parse(text).value_or(GattUuid{});
}
const GattUuid batteryService = GattUuid::fromShort(0x180F);
const GattUuid batteryLevel = GattUuid::fromShort(0x2A19);
const GattUuid vendorService = vendor("52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
const GattUuid vendorRequests = vendor("52401524-F97C-7F90-0E7F-6C6F4E36DB1C");
const GattUuid vendorReplies = vendor("52401525-F97C-7F90-0E7F-6C6F4E36DB1C");

// Status values carried in byte 7 of each reply header.
constexpr std::uint8_t ok = 0x02;
constexpr std::uint8_t failed = 0x03;
constexpr std::size_t frameSize = 20;

}  // namespace

std::vector<SimGattService> SimRazerBluetoothMouse::gattTable() {
  return {{batteryService, {batteryLevel}}, {vendorService, {vendorRequests, vendorReplies}}};
}

SimRazerBluetoothMouse::SimRazerBluetoothMouse(SimBluetoothSystem& system, Uuid identifier,
                                               std::string name, bool connected)
    : device_(system.add({identifier, std::move(name), gattTable(), connected})) {
  // The handlers capture the shared state by value, so it stays valid for as long as the device
  // keeps the handlers.
  auto shared = shared_;
  device_->setReadHandler([shared](const GattUuid& characteristic) -> std::optional<Bytes> {
    std::lock_guard lock(shared->mutex);
    // Only the battery level characteristic is readable, and only while a level is set; every
    // other read gets no value.
    if (characteristic != batteryLevel || !shared->state.batteryLevel) return std::nullopt;
    return Bytes{*shared->state.batteryLevel};
  });
  // A weak pointer, so the handler does not keep the device alive; if the device is gone, the
  // answered frames are dropped.
  std::weak_ptr<SimBluetoothDevice> weakDevice = device_;
  device_->setWriteHandler(
      [shared, weakDevice](const GattUuid& characteristic, const Bytes& value) {
        if (characteristic != vendorRequests) return;
        std::vector<Bytes> frames;
        {
          std::lock_guard lock(shared->mutex);
          // Frames are built under the lock and notified only after it is released.
          frames = shared->receive(value);
        }
        if (auto device = weakDevice.lock())
          for (auto& frame : frames) device->notify(vendorReplies, std::move(frame));
      });
}

std::vector<SimRazerBluetoothMouse::Request> SimRazerBluetoothMouse::requests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->requests;
}

void SimRazerBluetoothMouse::setReplyLayout(ReplyLayout layout) {
  std::lock_guard lock(shared_->mutex);
  shared_->layout = layout;
}

void SimRazerBluetoothMouse::answerWithStatus(const Key& key, std::uint8_t status, int times) {
  std::lock_guard lock(shared_->mutex);
  shared_->statusOverrides.set(key, status, times);
}

void SimRazerBluetoothMouse::setLeadingFrames(std::vector<Bytes> frames) {
  std::lock_guard lock(shared_->mutex);
  shared_->leadingFrames = std::move(frames);
}

namespace detail {

std::vector<SimRazerBluetoothMouseShared::Bytes> SimRazerBluetoothMouseShared::receive(
    const Bytes& write) {
  // A request header is at least 8 bytes: byte 0 is the id, byte 1 the payload length and bytes 4
  // to 7 the key. Header bytes past 8 are not taken as payload.
  if (!inProgress) {
    if (write.size() < 8) return {};  // not a request header: ignored
    inProgress = SimRazerBluetoothRequest{write[0], {write[4], write[5], write[6], write[7]}, {}};
    expectedLength = write[1];
  } else {
    inProgress->payload.insert(inProgress->payload.end(), write.begin(), write.end());
  }
  // Later writes append until the length is reached, so a header announcing 30 bytes completes
  // after writes of 20 and 10. A length of 0 completes on the header itself.
  if (inProgress->payload.size() < expectedLength) return {};
  SimRazerBluetoothRequest request = std::move(*inProgress);
  inProgress.reset();
  // The request is logged even when the mouse stays silent.
  requests.push_back(request);
  if (silent) return {};
  return answer(request);
}

std::vector<SimRazerBluetoothMouseShared::Bytes> SimRazerBluetoothMouseShared::answer(
    const SimRazerBluetoothRequest& request) {
  std::uint8_t status = ok;
  Bytes payload;
  if (request.key == SimRazerBluetoothMouse::batteryKey) {
    payload = {state.vendorBattery};
  } else if (request.key == SimRazerBluetoothMouse::stageReadKey) {
    payload = stageTable();
  } else if (request.key == SimRazerBluetoothMouse::stageWriteKey) {
    applyStageTable(request.payload);
  } else {
    status = failed;
  }
  // An override replaces the status, even for a key that succeeded; any status other than ok sends
  // no payload.
  if (auto overridden = statusOverrides.take(request.key)) status = *overridden;
  if (status != ok) payload.clear();

  std::vector<Bytes> frames = leadingFrames;
  Bytes header{request.id, static_cast<std::uint8_t>(payload.size()), 0, 0, 0, 0, 0, status};
  if (layout == SimRazerBluetoothReplyLayout::inlinePayload) {
    header.insert(header.end(), payload.begin(), payload.end());
    frames.push_back(std::move(header));
    return frames;
  }
  frames.push_back(std::move(header));
  // The payload follows in 20-byte frames: five stages make 37 bytes, sent as 20 then 17.
  for (std::size_t at = 0; at < payload.size(); at += frameSize)
    frames.emplace_back(
        payload.begin() + static_cast<std::ptrdiff_t>(at),
        payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), at + frameSize)));
  return frames;
}

SimRazerBluetoothMouseShared::Bytes SimRazerBluetoothMouseShared::stageTable() const {
  // The table is the active stage id and the stage count, then 7 bytes per stage (id, x and y
  // little-endian, reserved, tail).
  Bytes table{state.activeStageID, static_cast<std::uint8_t>(state.stages.size())};
  for (const SimRazerBluetoothStage& stage : state.stages)
    table.insert(
        table.end(),
        {stage.id, static_cast<std::uint8_t>(stage.x & 0xFF),
         static_cast<std::uint8_t>(stage.x >> 8), static_cast<std::uint8_t>(stage.y & 0xFF),
         static_cast<std::uint8_t>(stage.y >> 8), stage.reserved, stage.tail});
  return table;
}

void SimRazerBluetoothMouseShared::applyStageTable(const Bytes& payload) {
  if (payload.size() < 2) return;
  const std::size_t count = std::min<std::size_t>(payload[1], 5);
  std::vector<SimRazerBluetoothStage> stages;
  // At most five stages are read, and only entries that fit whole: a count of 3 in 18 bytes yields
  // 2 stages.
  for (std::size_t k = 0; k < count && 2 + 7 * k + 7 <= payload.size(); ++k) {
    const auto* entry = payload.data() + 2 + 7 * k;
    stages.push_back({entry[0], static_cast<std::uint16_t>(entry[1] | entry[2] << 8),
                      static_cast<std::uint16_t>(entry[3] | entry[4] << 8), entry[5], entry[6]});
  }
  // The active id is stored whether or not it names a stage in the new table.
  state.activeStageID = payload[0];
  state.stages = std::move(stages);
}

}  // namespace detail

}  // namespace clikora::sim
