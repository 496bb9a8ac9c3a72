/*
 * Runs one sd-bus connection on a thread of its own. The constructor creates an eventfd and starts
 * run, which opens the bus, hands it to the start work, and then loops: it drains posted work,
 * lets sd-bus dispatch one message at a time, and polls the wake fd together with the bus fd and
 * its deadline. post and the destructor share work_ and stopping_ under mutex_; the eventfd only
 * wakes the loop. callAsync and matchSignal give each handler to a floating slot that deletes it.
 * The read helpers unpack a{sa{sv}}, a{sv} and string arrays into Interfaces, Properties and
 * vectors.
 */
#include "platform/linux/bluez_bus.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

namespace clikora::platform::bluez {

namespace {

// The handler of an asynchronous call or a match, owned by its slot: freed when
// the slot goes, which is at the latest when the bus is closed.
template <typename Handler>
void attach(sd_bus_slot* slot, Handler handler) {
  // The handler is moved to the heap and tied to the slot's destroy callback. Making the slot
  // floating hands its ownership to the bus, so dropping this reference leaves the slot alive, and
  // the handler is deleted only when the slot itself goes.
  auto* owned = new Handler(std::move(handler));
  sd_bus_slot_set_userdata(slot, owned);
  sd_bus_slot_set_destroy_callback(slot, [](void* data) { delete static_cast<Handler*>(data); });
  sd_bus_slot_set_floating(slot, 1);
  sd_bus_slot_unref(slot);
}

// The reply's own error is passed along, so one handler sees both success and failure. Returning 0
// reports no failure to sd-bus.
int onReply(sd_bus_message* reply, void* data, sd_bus_error* /*error*/) {
  auto& handler = *static_cast<BusThread::ReplyHandler*>(data);
  const sd_bus_error* failure = sd_bus_message_get_error(reply);
  handler(reply, failure);
  return 0;
}

int onSignal(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
  (*static_cast<BusThread::SignalHandler*>(data))(message);
  return 0;
}

// Microseconds on CLOCK_MONOTONIC, the clock on which sd_bus_get_timeout reports its absolute
// deadline.
std::uint64_t monotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000U +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000U;
}

}  // namespace

// The eventfd exists before the thread starts, because run polls it. It is nonblocking, so the
// drain after poll never stalls.
BusThread::BusThread(BusKind kind, Work started)
    : kind_(kind), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ =
      std::thread([this, started = std::move(started)]() mutable { run(std::move(started)); });
}

// stopping_ is set under the lock before the wake write, so the loop sees it on its next pass. The
// join comes before close because run still reads wakeFd_.
BusThread::~BusThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

// Work posted once stopping has begun is dropped. The eventfd counter adds up writes, so several
// posts before the thread wakes cost a single wake-up.
void BusThread::post(Work work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    work_.push_back(std::move(work));
  }
  const std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
}

void BusThread::run(Work started) {
  sd_bus* bus = nullptr;
  // A failed open leaves bus null. The start work still runs with null, and posted work is then
  // discarded without running.
  const int opened = kind_ == BusKind::system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus);
  if (opened < 0) bus = nullptr;
  started(bus);
  while (true) {
    // Swapping out the whole queue under the lock lets the work run unlocked and post further
    // work.
    std::deque<Work> work;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      work.swap(work_);
    }
    for (auto& item : work)
      if (bus) item(bus);
    if (bus) {
      // sd_bus_process handles at most one message per call. A positive result loops straight
      // back, which also picks up new work, without polling; only 0 lets the thread sleep.
      const int processed = sd_bus_process(bus, nullptr);
      if (processed > 0) continue;
      if (processed < 0) {  // the connection is gone
        sd_bus_flush_close_unref(bus);
        bus = nullptr;
      }
    }
    // When there is no bus, only the first entry is passed to poll.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
    int timeout = -1;
    if (bus) {
      fds[1].fd = sd_bus_get_fd(bus);
      fds[1].events = static_cast<short>(sd_bus_get_events(bus));
      std::uint64_t until = 0;
      // The deadline converts to milliseconds rounding up and is capped at 60 000: a deadline 2500
      // µs away gives (2500 + 999) / 1000 = 3 ms. A deadline already past gives 0, and UINT64_MAX
      // means none, so poll waits without a limit.
      if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
        const std::uint64_t now = monotonicMicroseconds();
        timeout =
            until <= now
                ? 0
                : static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, 60'000));
      }
    }
    poll(fds, bus ? 2 : 1, timeout);
    // The counter is reset after every poll, so one write wakes the loop once; when nothing was
    // written the nonblocking read returns at once.
    std::uint64_t drained = 0;
    (void)!read(wakeFd_, &drained, sizeof drained);
  }
  if (bus) sd_bus_flush_close_unref(bus);
}

// If the call can't be queued, the handler runs at once on this thread with a Failed error and no
// reply, so callers handle both outcomes on one path. The caller keeps and releases its own
// reference to call.
void BusThread::callAsync(sd_bus* bus, sd_bus_message* call, ReplyHandler handler) {
  sd_bus_slot* slot = nullptr;
  if (sd_bus_call_async(bus, &slot, call, onReply, nullptr, 0) < 0) {
    sd_bus_error failed{"org.freedesktop.DBus.Error.Failed", "not sent", 0};
    handler(nullptr, &failed);
    return;
  }
  attach(slot, std::move(handler));
}

// If the match can't be added, the handler is dropped unrun and the caller is not told.
void BusThread::matchSignal(sd_bus* bus, const char* interface, const char* member,
                            SignalHandler handler) {
  sd_bus_slot* slot = nullptr;
  if (sd_bus_match_signal(bus, &slot, nullptr, nullptr, interface, member, onSignal, nullptr) < 0)
    return;
  attach(slot, std::move(handler));
}

namespace {

// Reads one variant into value. Booleans, strings and object paths are kept; integer types are
// widened to int64, keeping the sign of n and i; as, ao and ay become lists. Any other signature
// is skipped, leaving value empty, and readProperties then leaves the property out. Returns false
// when the message isn't at a variant or a read fails.
bool readVariant(sd_bus_message* message, std::optional<Value>& value) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, &type, &contents) <= 0 || type != 'v') return false;
  if (sd_bus_message_enter_container(message, 'v', contents) <= 0) return false;
  const std::string signature = contents ? contents : "";
  int read = 1;
  if (signature == "b") {
    int flag = 0;
    read = sd_bus_message_read_basic(message, 'b', &flag);
    value = flag != 0;
  } else if (signature == "s" || signature == "o") {
    const char* text = nullptr;
    read = sd_bus_message_read_basic(message, signature[0], &text);
    value = std::string(text ? text : "");
  } else if (signature == "y") {
    std::uint8_t number = 0;
    read = sd_bus_message_read_basic(message, 'y', &number);
    value = std::int64_t{number};
  } else if (signature == "n" || signature == "q") {
    std::uint16_t number = 0;
    read = sd_bus_message_read_basic(message, signature[0], &number);
    // The 16 bits of an n are reinterpreted as signed, so all-ones gives -1, while the same bits
    // as a q give 65535.
    value =
        signature == "n" ? std::int64_t{static_cast<std::int16_t>(number)} : std::int64_t{number};
  } else if (signature == "i" || signature == "u") {
    std::uint32_t number = 0;
    read = sd_bus_message_read_basic(message, signature[0], &number);
    value =
        signature == "i" ? std::int64_t{static_cast<std::int32_t>(number)} : std::int64_t{number};
  } else if (signature == "as" || signature == "ao") {
    std::vector<std::string> list;
    read = readTextList(message, list) ? 1 : -1;
    value = std::move(list);
  } else if (signature == "ay") {
    const void* data = nullptr;
    std::size_t size = 0;
    read = sd_bus_message_read_array(message, 'y', &data, &size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    value = std::vector<std::uint8_t>(bytes, bytes + (data ? size : 0));
  } else {
    read = sd_bus_message_skip(message, contents);
  }
  return read >= 0 && sd_bus_message_exit_container(message) >= 0;
}

}  // namespace

// sd-bus returns a malloc'ed, null-terminated array of malloc'ed strings. Each string is copied
// into list and then freed, followed by the array. Items are appended; list is not cleared first.
bool readTextList(sd_bus_message* message, std::vector<std::string>& list) {
  char** strv = nullptr;
  if (sd_bus_message_read_strv(message, &strv) < 0) return false;
  for (char** item = strv; item && *item; ++item) {
    list.emplace_back(*item);
    free(*item);
  }
  free(strv);
  return true;
}

// The loop ends when no further dict entry can be entered. Any failed read inside returns false,
// leaving properties holding what was read so far.
bool readProperties(sd_bus_message* message, Properties& properties) {
  if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) return false;
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read_basic(message, 's', &name) < 0) return false;
    std::optional<Value> value;
    if (!readVariant(message, value)) return false;
    // A skipped variant adds no entry; a repeated name keeps its last value.
    if (value && name) properties[name] = std::move(*value);
    if (sd_bus_message_exit_container(message) < 0) return false;
  }
  return sd_bus_message_exit_container(message) >= 0;
}

// Same shape one level up: each entry is an interface name with its a{sv}. A failure in any nested
// read aborts the whole read.
bool readInterfaces(sd_bus_message* message, Interfaces& interfaces) {
  if (sd_bus_message_enter_container(message, 'a', "{sa{sv}}") <= 0) return false;
  while (sd_bus_message_enter_container(message, 'e', "sa{sv}") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read_basic(message, 's', &name) < 0) return false;
    Properties properties;
    if (!readProperties(message, properties)) return false;
    if (name) interfaces[name] = std::move(properties);
    if (sd_bus_message_exit_container(message) < 0) return false;
  }
  return sd_bus_message_exit_container(message) >= 0;
}

}  // namespace clikora::platform::bluez
