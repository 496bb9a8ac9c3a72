// Which HID++ device index answers for the mouse being served: a wired mouse
// answers at 0xFF, a mouse behind a receiver at its pairing slot. The index is
// found by pinging and scoring candidates, and trusted without a check while the
// mouse has answered there in the last few seconds. After that a receiver slot is
// checked again, since it may hold another mouse by now; the mouse on the
// interface's own node stays trusted until it leaves a request unanswered.
#include <array>
#include <chrono>

#include "drivers/logitech/hidpp_codec.hpp"
#include "drivers/logitech/logitech_hidpp_interface.hpp"

namespace clikora {

namespace {

constexpr std::array<std::uint8_t, 8> kCandidates = {0xFF, 0x00, 1, 2, 3, 4, 5, 6};
constexpr auto kTrustedFor = std::chrono::seconds(10);
constexpr std::size_t kMaxNameLength = 128;
constexpr std::size_t kMinNameMatchLength = 5;

// Pairing slots of a receiver. Whatever answers at 0xFF or 0x00 is the device of
// the interface's own node, which cannot become another mouse while the node
// exists (a new mouse comes with a new node).
bool isReceiverSlot(std::uint8_t deviceIndex) {
  return deviceIndex >= 1 && deviceIndex <= 6;
}

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

void LogitechHIDPPInterface::configureTarget(const std::string& identifier,
                                             std::optional<std::int64_t> productID,
                                             const std::string& productName) {
  const std::string name = hidpp::normalizedProductName(productName);
  std::lock_guard lock(metricsMutex_);
  if (identifier == targetIdentifier_ && productID == targetProductID_ &&
      name == targetProductName_)
    return;
  // The same mouse under another product id or name may sit elsewhere now.
  if (identifier == targetIdentifier_) targetResolutions_.erase(identifier);
  targetIdentifier_ = identifier;
  targetProductID_ = productID;
  targetProductName_ = name;
  const auto known = targetResolutions_.find(identifier);
  deviceIndex_ = known == targetResolutions_.end()
                     ? std::nullopt
                     : std::optional<std::uint8_t>(known->second.deviceIndex);
  cachedPollingRateOptions_.clear();
}

std::optional<std::uint8_t> LogitechHIDPPInterface::resolvedDeviceIndex() {
  const Uptime started = now();
  std::string identifier;
  std::optional<std::int64_t> productID;
  std::string name;
  std::optional<std::uint8_t> current;
  std::optional<Uptime> validatedAt;
  {
    std::lock_guard lock(metricsMutex_);
    identifier = targetIdentifier_;
    productID = targetProductID_;
    name = targetProductName_;
    current = deviceIndex_;
    if (const auto it = targetResolutions_.find(identifier); it != targetResolutions_.end())
      validatedAt = it->second.validatedAt;
  }
  if (identifier.empty() || (!productID && name.empty())) return std::nullopt;

  const auto store = [&](std::uint8_t index) -> std::optional<std::uint8_t> {
    if (storeResolvedDeviceIndex(index, identifier, productID, name)) return index;
    return std::nullopt;
  };

  if (current) {
    const std::uint8_t c = *current;
    if (validatedAt && started - *validatedAt < kTrustedFor) return c;
    // The mouse on the interface's own node answered its last request: the read
    // that follows hears from it, or pings it when it asks nothing.
    if (validatedAt && !isReceiverSlot(c)) return c;
    const IndexCheck check = recheckIndex(c);
    // An index that stops answering or holds another mouse keeps nothing of the
    // mouse it had: its feature indexes may mean something else now.
    if (check != IndexCheck::sameMouse) forgetDeviceIndex(c);
    const int score = check == IndexCheck::silent ? 0 : targetMatchScore(c, productID, name);
    if (score == 2 || (score == 1 && supportsMouseSettings(c))) return store(c);
    std::lock_guard lock(metricsMutex_);
    const auto it = targetResolutions_.find(identifier);
    if (targetIdentifier_ == identifier && deviceIndex_ == c && it != targetResolutions_.end() &&
        it->second.deviceIndex == c) {
      deviceIndex_.reset();
      targetResolutions_.erase(it);
    }
  }

  const bool receiverNamed = hidpp::isReceiverProductName(name);
  std::optional<std::uint8_t> remembered;
  std::vector<std::uint8_t> receiverSlots;
  for (const std::uint8_t candidate : kCandidates) {
    if (!ping(candidate)) {
      forgetDeviceIndex(candidate);
      continue;
    }
    const int score = targetMatchScore(candidate, productID, name);
    if (score == 2) return store(candidate);
    if (score == 1 && !remembered && supportsMouseSettings(candidate)) remembered = candidate;
    if (receiverNamed && candidate >= 1 && candidate <= 6 && supportsMouseSettings(candidate))
      receiverSlots.push_back(candidate);
  }
  if (!remembered && receiverSlots.size() == 1) remembered = receiverSlots.front();
  if (!remembered) return std::nullopt;
  return store(*remembered);
}

int LogitechHIDPPInterface::targetMatchScore(std::uint8_t deviceIndex,
                                             std::optional<std::int64_t> productID,
                                             const std::string& productName) {
  if (!productName.empty()) {
    if (const auto deviceNameText = deviceName(deviceIndex)) {
      const std::string device = hidpp::normalizedProductName(*deviceNameText);
      if (characterCount(productName) >= kMinNameMatchLength &&
          characterCount(device) >= kMinNameMatchLength &&
          (productName.find(device) != std::string::npos ||
           device.find(productName) != std::string::npos))
        return 2;
    }
  }
  if (productID && deviceProductIDs(deviceIndex).contains(*productID)) return 1;
  return 0;
}

bool LogitechHIDPPInterface::supportsMouseSettings(std::uint8_t deviceIndex) {
  for (const int feature : {0x2202, 0x2201, 0x8061, 0x8060})
    if (featureIndex(static_cast<std::uint16_t>(feature), deviceIndex)) return true;
  return false;
}

void LogitechHIDPPInterface::forgetDeviceIndex(std::uint8_t deviceIndex) {
  bool knewSomething = featureIndexes_.erase(deviceIndex) > 0;
  knewSomething = deviceNames_.erase(deviceIndex) > 0 || knewSomething;
  knewSomething = slotModels_.erase(deviceIndex) > 0 || knewSomething;
  knewSomething = rateOptions_.erase(deviceIndex) > 0 || knewSomething;
  std::lock_guard lock(metricsMutex_);
  knewSomething = lightingMetadataByDevice_.erase(deviceIndex) > 0 || knewSomething;
  knewSomething = lightingZonesByDevice_.erase(deviceIndex) > 0 || knewSomething;
  if (deviceIndex_ == deviceIndex) cachedPollingRateOptions_.clear();
  if (knewSomething) ++slotGenerations_[deviceIndex];
}

void LogitechHIDPPInterface::noteAnswer(std::uint8_t deviceIndex) {
  const Uptime answeredAt = now();
  std::lock_guard lock(metricsMutex_);
  for (auto& [identifier, resolution] : targetResolutions_)
    if (resolution.deviceIndex == deviceIndex) resolution.validatedAt = answeredAt;
}

void LogitechHIDPPInterface::noteSilence(std::uint8_t deviceIndex) {
  std::lock_guard lock(metricsMutex_);
  for (auto& [identifier, resolution] : targetResolutions_)
    if (resolution.deviceIndex == deviceIndex) resolution.validatedAt.reset();
}

LogitechHIDPPInterface::IndexCheck LogitechHIDPPInterface::recheckIndex(std::uint8_t deviceIndex) {
  const auto known = featureIndexes_.find(deviceIndex);
  // The own node's mouse cannot change, and a slot with nothing cached has
  // nothing to be wrong: whether it answers is all there is to check.
  if (!isReceiverSlot(deviceIndex) || known == featureIndexes_.end())
    return ping(deviceIndex) ? IndexCheck::sameMouse : IndexCheck::silent;
  // Asked through the root feature, which is index 0 on every HID++ 2.0 mouse. Its
  // reply shows such a mouse answers as well as a ping would: an unreachable or
  // older mouse gets the receiver's error instead.
  const auto lookup = call(deviceIndex, 0, 0, {0x00, 0x03});
  if (!lookup) return IndexCheck::silent;
  const std::uint8_t infoIndex = (*lookup)[0];
  if (const auto cached = known->second.find(0x0003);
      cached != known->second.end() && cached->second != infoIndex)
    return IndexCheck::anotherMouse;
  known->second[0x0003] = infoIndex;
  if (infoIndex == 0) return IndexCheck::sameMouse;  // nothing more to compare
  std::optional<std::set<std::int64_t>> recorded;
  if (const auto it = slotModels_.find(deviceIndex); it != slotModels_.end()) recorded = it->second;
  const auto models = deviceProductIDs(deviceIndex);
  if (!recorded || models == *recorded) return IndexCheck::sameMouse;
  // A slot that does not tell its model confirms nothing: it counts as silent.
  return models.empty() ? IndexCheck::silent : IndexCheck::anotherMouse;
}

bool LogitechHIDPPInterface::targetAnsweredLately() const {
  std::lock_guard lock(metricsMutex_);
  const auto it = targetResolutions_.find(targetIdentifier_);
  return it != targetResolutions_.end() && it->second.validatedAt &&
         now() - *it->second.validatedAt < kTrustedFor;
}

std::optional<LogitechHIDPPInterface::SlotIdentity> LogitechHIDPPInterface::targetSlot() const {
  std::lock_guard lock(metricsMutex_);
  if (!deviceIndex_) return std::nullopt;
  const auto generation = slotGenerations_.find(*deviceIndex_);
  return SlotIdentity{*deviceIndex_, generation == slotGenerations_.end() ? 0 : generation->second};
}

bool LogitechHIDPPInterface::storeResolvedDeviceIndex(std::uint8_t deviceIndex,
                                                      const std::string& identifier,
                                                      std::optional<std::int64_t> productID,
                                                      const std::string& productName) {
  std::lock_guard lock(metricsMutex_);
  if (targetIdentifier_ != identifier || targetProductID_ != productID ||
      targetProductName_ != productName)
    return false;
  deviceIndex_ = deviceIndex;
  targetResolutions_[identifier] = TargetResolution{deviceIndex, now()};
  return true;
}

std::set<std::int64_t> LogitechHIDPPInterface::deviceProductIDs(std::uint8_t deviceIndex) {
  std::set<std::int64_t> ids;
  const auto feature = featureIndex(0x0003, deviceIndex);
  if (!feature) return ids;
  const auto reply = call(deviceIndex, *feature, 0);
  if (!reply) return ids;
  const std::uint8_t transports = (*reply)[6];
  std::size_t offset = 7;
  for (const int bit : {0x01, 0x02, 0x04, 0x08}) {
    if ((transports & bit) == 0) continue;
    if (offset + 1 >= reply->size()) break;
    const std::int64_t id = (*reply)[offset] * 256 + (*reply)[offset + 1];
    if (id != 0) ids.insert(id);
    offset += 2;
  }
  // The first answer is kept, so that a revalidation can tell another mouse in
  // the same slot.
  slotModels_.try_emplace(deviceIndex, ids);
  return ids;
}

std::optional<std::string> LogitechHIDPPInterface::deviceName(std::uint8_t deviceIndex) {
  if (const auto it = deviceNames_.find(deviceIndex); it != deviceNames_.end()) return it->second;
  const auto feature = featureIndex(0x0005, deviceIndex);
  if (!feature) return std::nullopt;
  const auto header = call(deviceIndex, *feature, 0);
  if (!header) return std::nullopt;
  const std::size_t length = std::min<std::size_t>(kMaxNameLength, (*header)[0]);
  if (length == 0) return std::nullopt;
  Bytes collected;
  while (collected.size() < length) {
    const auto chunk =
        call(deviceIndex, *feature, 1, {static_cast<std::uint8_t>(collected.size())});
    if (!chunk) break;
    const std::size_t take = std::min<std::size_t>(16, length - collected.size());
    collected.insert(collected.end(), chunk->begin(),
                     chunk->begin() + static_cast<std::ptrdiff_t>(take));
  }
  std::string name = hidpp::decodeDeviceName(collected);
  if (name.empty()) return std::nullopt;
  deviceNames_[deviceIndex] = name;
  return name;
}

}  // namespace clikora
