// The vendor exchange: one request at a time over the vendor service (the vendor
// battery, the stage-table read, the stage-table write), its chunked writes with
// response, and the end of its reply, decided by quiet time after the last frame.
#include <algorithm>

#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"

namespace clikora {

namespace bt = platform::bluetooth;

// Picks the next vendor request the operation still needs. A pending DPI write comes before any
// read. The vendor battery is asked only when batteryPercent_ is still unset. With nothing left to
// do, the operation ends unsuccessfully.
void RazerBluetoothTransport::beginVendorOperation() {
  if (dpiWriteCompletion_) return writeDPI();
  if (readBatteryRequested_ && !batteryPercent_) return readVendorBattery();
  if (readDPIRequested_) return readDPI();
  finish();
}

void RazerBluetoothTransport::readVendorBattery() {
  phase_ = Phase::readingVendorBattery;
  sendVendorRequest(razer_bluetooth::vendorBatteryKey, {});
}

void RazerBluetoothTransport::readDPI() {
  phase_ = Phase::readingDPI;
  sendVendorRequest(razer_bluetooth::stageTableReadKey, {});
}

// Without a requested value or a snapshot, or when the snapshot has no stage of that value,
// nothing is sent and the operation ends unsuccessfully.
void RazerBluetoothTransport::writeDPI() {
  if (!requestedDPI_ || !writeSnapshot_) return finish();
  const auto payload = razer_bluetooth::stageTableWrite(*writeSnapshot_, *requestedDPI_);
  if (!payload) return finish();
  phase_ = Phase::writingDPI;
  sendVendorRequest(razer_bluetooth::stageTableWriteKey, *payload);
}

// Each request takes a new id, so late frames of an earlier reply no longer match in replyPayload.
// The frame buffer and the write queue start empty for it. A payload too long for the length byte
// ends the operation.
void RazerBluetoothTransport::sendVendorRequest(const std::array<std::uint8_t, 4>& key,
                                                const std::vector<std::uint8_t>& payload) {
  requestID_ = razer_bluetooth::nextRequestID(requestID_);
  activeRequestID_ = requestID_;
  notificationFrames_.clear();
  auto writes = razer_bluetooth::requestWrites(requestID_, key, payload);
  if (!writes) return finish();
  pendingVendorWrites_ = std::move(*writes);
  vendorWriteOutstanding_ = false;
  // A quiet timer from the previous request would otherwise fire and judge this request from the
  // cleared frames.
  if (vendorIdleWorkItem_) vendorIdleWorkItem_->cancel();
  sendNextVendorWrite();
}

// Sends one write and waits for its acknowledgement before the next. Once every write is sent, the
// exchange ends after acknowledgementQuietTime, unless notifications arrive and shorten the wait
// to replyQuietTime.
void RazerBluetoothTransport::sendNextVendorWrite() {
  if (!session_ || !session_->vendorWriteCharacteristic) return finish();
  if (pendingVendorWrites_.empty())
    return scheduleVendorCompletion(timing_.acknowledgementQuietTime);
  auto next = std::move(pendingVendorWrites_.front());
  pendingVendorWrites_.erase(pendingVendorWrites_.begin());
  vendorWriteOutstanding_ = true;
  session_->peripheral->writeValue(next, session_->vendorWriteCharacteristic);
}

void RazerBluetoothTransport::vendorWriteAcknowledged(bt::Status status) {
  // One write is outstanding at a time; an acknowledgement for none (repeated or
  // late) must not send the next write early.
  if (!vendorWriteOutstanding_) return;
  vendorWriteOutstanding_ = false;
  // A refused write ends the operation at once, with the remaining slices unsent.
  if (status != bt::Status::success) return finish();
  sendNextVendorWrite();
}

// Frames that arrive while writes remain are kept but start no timer. Each frame after the last
// write restarts the timer, so the reply ends replyQuietTime after its last frame.
void RazerBluetoothTransport::vendorNotification(std::vector<std::uint8_t> frame) {
  razer_bluetooth::keepFrame(notificationFrames_, std::move(frame));
  if (pendingVendorWrites_.empty()) scheduleVendorCompletion(timing_.replyQuietTime);
}

void RazerBluetoothTransport::scheduleVendorCompletion(std::chrono::nanoseconds delay) {
  // Without a token no operation is running, so there is nothing to complete.
  if (!operationToken_) return;
  if (vendorIdleWorkItem_) vendorIdleWorkItem_->cancel();
  std::weak_ptr<RazerBluetoothTransport> weak = weak_from_this();
  // The timer carries the current token and holds the transport only weakly, so it cannot keep a
  // transport that has gone alive.
  vendorIdleWorkItem_ = queue_->asyncAfter(delay, [weak, token = *operationToken_] {
    if (auto self = weak.lock()) self->completeVendorExchange(token);
  });
}

void RazerBluetoothTransport::completeVendorExchange(const Uuid& token) {
  // A timer left from an operation that has ended or been replaced is ignored.
  if (token != operationToken_) return;
  const auto payload = activeRequestID_
                           ? razer_bluetooth::replyPayload(*activeRequestID_, notificationFrames_)
                           : std::nullopt;
  switch (phase_) {
    case Phase::readingVendorBattery:
      if (!batteryPercent_ && payload)
        batteryPercent_ = razer_bluetooth::vendorBatteryPercent(*payload);
      // Within the same operation, the battery exchange is followed by the DPI read when one was
      // requested.
      if (readDPIRequested_) return readDPI();
      return finish(false, token);
    case Phase::readingDPI:
      // A failed or unparsable read clears dpiStages_ and dpi_ instead of keeping earlier values.
      // stageCache_ keeps the last good table, because it is written only when parsing succeeds.
      dpiStages_ = payload ? razer_bluetooth::parseDPIStages(*payload) : std::nullopt;
      dpi_.reset();
      if (dpiStages_ && dpiStages_->activeIndex < dpiStages_->values.size())
        dpi_ = dpiStages_->values[dpiStages_->activeIndex];
      if (activeCacheKey_ && dpiStages_) stageCache_[*activeCacheKey_] = *dpiStages_;
      return finish(false, token);
    case Phase::writingDPI: {
      const bool success = payload.has_value();
      // Any complete, successful reply counts as accepted, and the caches then show the written
      // stage as active. For example, snapshot values {800, 1600, 3200} and a request for 1600
      // give activeIndex 1.
      if (success && requestedDPI_ && activeCacheKey_ && writeSnapshot_) {
        const auto& values = writeSnapshot_->values;
        const auto found = std::find(values.begin(), values.end(), *requestedDPI_);
        if (found != values.end()) {
          RazerBluetoothDPIStages selected = *writeSnapshot_;
          selected.activeIndex = static_cast<std::size_t>(found - values.begin());
          stageCache_[*activeCacheKey_] = selected;
          auto& entry = cache_[*activeCacheKey_];
          entry.dpi = requestedDPI_;
          entry.dpiOptions = values;
          entry.dpiUpdatedAt = timing_.now();
          entry.dpiRetry.recordSuccess();
        }
      }
      return finish(success, token);
    }
    // These phases send no vendor request, so a completion that reaches them changes nothing.
    case Phase::locating:
    case Phase::discovering:
    case Phase::readingStandardBattery:
    case Phase::enablingVendorNotifications:
      return;
  }
}

}  // namespace clikora
