/*
 * Implements the analytics client. Public calls from any thread post work to queue_. Each such
 * block holds the tracker strongly, while timers and HTTP callbacks hold it weakly. On the queue,
 * events receive the common properties and a timestamp, then wait in pendingEvents_. A batch is
 * sent when a full one is waiting, or when the cancellable work item in flushWorkItem_ fires
 * flushDelay after the latest event. Capture, identify and exception calls drop their work unless
 * activateIfNeeded() has set isSetup_. Uncaught exceptions enter on the raising thread, which
 * blocks on a semaphore while the queue builds the report and sends everything with waiting sends.
 * shared() hands out one process-wide instance.
 */
#include "services/posthog_tracker.hpp"

#include <mutex>
#include <semaphore>
#include <typeinfo>
#include <utility>

#include "base/ascii.hpp"
#include "base/log.hpp"
#include "base/thread_serial_queue.hpp"
#include "base/uuid.hpp"
#include "services/batch_request.hpp"
#include "services/call_stack.hpp"
#include "services/common_properties.hpp"
#include "settings/config.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

// The labels are spelled out in the header, so these checks keep them equal to the bundle
// identifier plus their suffix.
static_assert(PostHogTracker::queueLabel.starts_with(Config::bundleIdentifier) &&
              PostHogTracker::queueLabel.substr(Config::bundleIdentifier.size()) == ".posthog");
static_assert(PostHogTracker::distinctIDKey.starts_with(Config::bundleIdentifier) &&
              PostHogTracker::distinctIDKey.substr(Config::bundleIdentifier.size()) ==
                  ".posthog.distinctID");

struct SharedTracker {
  std::mutex mutex;
  std::shared_ptr<PostHogTracker> tracker;
};

// Never destroyed, so that a report during process exit still finds the client.
SharedTracker& sharedTracker() {
  static auto* instance = new SharedTracker();
  return *instance;
}

}  // namespace

// Uses new because the constructor is private. Every instance must be owned by a shared_ptr, since
// the public calls use shared_from_this().
std::shared_ptr<PostHogTracker> PostHogTracker::make(Dependencies dependencies) {
  return std::shared_ptr<PostHogTracker>(new PostHogTracker(std::move(dependencies)));
}

bool PostHogTracker::configureShared(Dependencies dependencies) {
  SharedTracker& shared = sharedTracker();
  std::lock_guard lock(shared.mutex);
  // The first configuration wins. A later one, or one after shared() has already made a client, is
  // refused.
  if (shared.tracker) return false;
  shared.tracker = make(std::move(dependencies));
  return true;
}

PostHogTracker& PostHogTracker::shared() {
  SharedTracker& shared = sharedTracker();
  std::lock_guard lock(shared.mutex);
  // A client made here has no bundle or defaults, so isAnalyticsAllowed() is false and it never
  // activates.
  if (!shared.tracker) shared.tracker = make(Dependencies{});
  return *shared.tracker;
}

PostHogTracker::PostHogTracker(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      queue_(dependencies_.queue),
      clock_(dependencies_.clock != nullptr ? dependencies_.clock : &SystemClock::shared()) {
  if (!queue_) queue_ = std::make_shared<ThreadSerialQueue>(std::string(queueLabel));
  if (!dependencies_.installUncaughtHandler) {
    dependencies_.installUncaughtHandler = [](UncaughtExceptionReporter reporter) {
      installUncaughtExceptionHandler(std::move(reporter));
    };
  }
}

PostHogTracker::~PostHogTracker() = default;

// Public operations ---------------------------------------------------------------

void PostHogTracker::setup() {
  // Captures a raw this because sync() returns only after the block has run.
  queue_->sync([this] {
    if (!activateIfNeeded()) return;
    enqueueCapture("app_launched",
                   Properties{{"project_id", Config::postHogProjectID(*dependencies_.bundle)}});
    sendPendingEvents(false, dependencies_.requestTimeout);
  });
}

void PostHogTracker::setAnalyticsEnabled(bool enabled) {
  // The strong copy keeps the tracker alive until the block runs, even if every other owner lets
  // go.
  queue_->async([self = shared_from_this(), enabled] {
    if (!enabled) {
      self->deactivate();
      return;
    }
    // When the client is already set up, only a send happens: no second "$identify".
    if (self->activateIfNeeded())
      self->sendPendingEvents(false, self->dependencies_.requestTimeout);
  });
}

void PostHogTracker::capture(std::string event, Properties properties) {
  queue_->async(
      [self = shared_from_this(), event = std::move(event), properties = std::move(properties)] {
        // isSetup_ is read when the block runs. Events posted before activation are dropped, not
        // kept for later.
        if (!self->isSetup_) return;
        self->enqueueCapture(event, properties);
      });
}

void PostHogTracker::screen(std::string name, Properties properties) {
  // A null or array argument is replaced by an empty object so the key can be set.
  if (!properties.is_object()) properties = Properties::object();
  properties["$screen_name"] = std::move(name);
  capture("$screen", std::move(properties));
}

void PostHogTracker::identify(Properties properties) {
  queue_->async([self = shared_from_this(), properties = std::move(properties)] {
    if (!self->isSetup_) return;
    self->enqueueIdentify(properties);
  });
}

void PostHogTracker::flush() {
  // flush() skips the isSetup_ check. With nothing pending, the send returns at once.
  queue_->async([self = shared_from_this()] {
    self->sendPendingEvents(false, self->dependencies_.requestTimeout);
  });
}

// Activation ----------------------------------------------------------------------

bool PostHogTracker::isAnalyticsAllowed() const {
  if (!dependencies_.bundle || !dependencies_.defaults) return false;
  return Config::isPostHogEnabled(*dependencies_.bundle, *dependencies_.defaults);
}

bool PostHogTracker::activateIfNeeded() {
  if (!isAnalyticsAllowed()) return false;
  // Runs again after a deactivate: the same stored id is read back and a fresh "$identify" is
  // queued. installErrorHandlers() has its own flag, so the handler is installed at most once.
  if (!isSetup_) {
    distinctID_ = resolveDistinctID();
    isSetup_ = true;
    installErrorHandlers();
    enqueueIdentify(Properties{{"app_version", Config::appVersion(*dependencies_.bundle)}});
  }
  return true;
}

void PostHogTracker::deactivate() {
  if (flushWorkItem_) flushWorkItem_->cancel();
  flushWorkItem_.reset();
  pendingEvents_.clear();
  isSetup_ = false;
}

std::string PostHogTracker::resolveDistinctID() {
  // A stored id made only of blanks counts as absent and is replaced.
  if (auto stored = dependencies_.defaults->stringValue(distinctIDKey)) {
    std::string trimmed = trimmedWhitespaceAndNewlines(*stored);
    if (!trimmed.empty()) return trimmed;
  }
  // A new id is saved before use, so later launches and reactivations reuse it.
  std::string fresh = asciiLowercase(Uuid::random().toString());
  dependencies_.defaults->setString(distinctIDKey, fresh);
  return fresh;
}

// Queueing ------------------------------------------------------------------------

PostHogTracker::Properties PostHogTracker::mergedProperties(Properties properties) const {
  // One version string serves as both the library version and the app version.
  const std::string version =
      dependencies_.bundle ? Config::appVersion(*dependencies_.bundle) : std::string("unknown");
  const CommonProperties common{std::string(libraryName),     version,
                                std::string(Config::appName), version,
                                dependencies_.osName,         dependencies_.osVersion};
  return common.mergedInto(std::move(properties));
}

void PostHogTracker::enqueueCapture(std::string event, Properties properties) {
  enqueue(std::move(event), mergedProperties(std::move(properties)));
}

void PostHogTracker::enqueueIdentify(Properties properties) {
  Properties merged = mergedProperties(Properties::object());
  // "$set" is added only for a non-empty object. Otherwise the "$identify" carries the common
  // properties alone.
  if (properties.is_object() && !properties.empty()) merged["$set"] = std::move(properties);
  enqueue("$identify", std::move(merged));
}

void PostHogTracker::enqueue(std::string event, Properties properties) {
  const bool wholeBatch = pendingEvents_.append(
      QueuedEvent{std::move(event), std::move(properties), isoTimestamp(clock_->now())});
  // A full batch is sent at once; otherwise the send is pushed back.
  if (wholeBatch) {
    sendPendingEvents(false, dependencies_.requestTimeout);
  } else {
    flushSoon();
  }
}

// Restarts the delay on every event. With an event every 0.5 s, the timer never fires, and sending
// waits until a whole batch triggers it.
void PostHogTracker::flushSoon() {
  if (flushWorkItem_) flushWorkItem_->cancel();
  std::weak_ptr<PostHogTracker> weak = weak_from_this();
  // The weak capture keeps a pending timer from holding the tracker alive.
  flushWorkItem_ = queue_->asyncAfter(flushDelay, [weak] {
    if (auto self = weak.lock()) self->sendPendingEvents(false, self->dependencies_.requestTimeout);
  });
}

// Sending -------------------------------------------------------------------------

std::optional<std::string> PostHogTracker::uploadAddress() {
  const std::string host = Config::postHogHost(*dependencies_.bundle);
  std::string address = batch_request::address(host);
  switch (platform::checkServiceAddress(address)) {
    case platform::ServiceAddressCheck::allowed:
      return address;
    case platform::ServiceAddressCheck::invalid:
      return std::nullopt;
    case platform::ServiceAddressCheck::insecure:
      // The project token must not travel in clear; say so once per host.
      if (refusedAddressLogged_ != host) {
        refusedAddressLogged_ = host;
        logLine("Analytics upload refused: the analytics host must be an https address");
      }
      return std::nullopt;
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

// Each pass sends one batch. Without waiting, it returns after the first send, and the completion
// callback schedules the rest through flushSoon(). With waiting, it loops until the queue is
// empty, giving each batch at most timeout.
void PostHogTracker::sendPendingEvents(bool waitForCompletion, std::chrono::milliseconds timeout) {
  while (true) {
    // This call sends now, so any scheduled send is dropped.
    if (flushWorkItem_) flushWorkItem_->cancel();
    flushWorkItem_.reset();
    if (pendingEvents_.empty()) return;

    const std::vector<QueuedEvent> batch = pendingEvents_.takeBatch();
    // On this and every later early return, the batch already taken is not put back.
    if (batch.empty() || !dependencies_.bundle) return;
    const json::Value body =
        batch_request::body(Config::postHogProjectToken(*dependencies_.bundle), distinctID_, batch);
    const auto address = uploadAddress();
    if (!address) return;
    auto serialized = batch_request::serialize(body);
    if (!serialized || !dependencies_.httpClient) return;

    platform::HttpRequest request;
    request.method = "POST";
    request.url = *address;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(*serialized);
    request.timeout = dependencies_.requestTimeout;

    if (!waitForCompletion) {
      std::weak_ptr<PostHogTracker> weak = weak_from_this();
      // The completion may run on another thread after the queue is gone. The weak queue lets it
      // detect that and stop.
      std::weak_ptr<SerialQueue> weakQueue = queue_;
      dependencies_.httpClient->send(std::move(request), [weak, weakQueue](platform::HttpResponse) {
        // The outcome does not matter: a failed batch is not retried.
        auto queue = weakQueue.lock();
        if (!queue) return;
        // Goes back onto the queue because pendingEvents_ may be touched only there.
        queue->async([weak] {
          auto self = weak.lock();
          if (self && !self->pendingEvents_.empty()) self->flushSoon();
        });
      });
      return;
    }

    // Held by a shared_ptr so a response that arrives after the wait has timed out still releases
    // a live semaphore.
    auto done = std::make_shared<std::binary_semaphore>(0);
    dependencies_.httpClient->send(std::move(request),
                                   [done](platform::HttpResponse) { done->release(); });
    // Whether it finished or timed out, the next batch follows; a slow request is
    // left to finish on its own.
    (void)done->try_acquire_for(timeout);
    if (pendingEvents_.empty()) return;
  }
}

// Exceptions ----------------------------------------------------------------------

void PostHogTracker::captureException(const std::exception& error, Properties properties,
                                      PostHogExceptionLevel level, bool handled) {
  // Uses the dynamic type, demangled and stripped of namespaces; for example,
  // std::filesystem::filesystem_error becomes "filesystem_error".
  std::string type = exception_report::unqualifiedTypeName(
      exception_report::demangledTypeName(typeid(error).name()));
  std::string message = error.what();
  // An empty what() is replaced so the value is never blank.
  if (message.empty()) message = "The operation couldn't be completed. (" + type + ")";
  captureException(std::move(type), exception_report::truncated(message, maxExceptionValueLength),
                   std::move(properties), level, handled, true);
}

void PostHogTracker::captureException(std::string type, std::string value, Properties properties,
                                      PostHogExceptionLevel level, bool handled,
                                      bool includeStackTrace) {
  queue_->async([self = shared_from_this(), type = std::move(type), value = std::move(value),
                 properties = std::move(properties), level, handled, includeStackTrace] {
    if (!self->isSetup_) return;
    self->enqueueException(type, value, properties, level, handled, includeStackTrace,
                           std::nullopt);
  });
}

void PostHogTracker::captureUncaughtException(const UncaughtException& exception,
                                              Properties properties) {
  // Frames are parsed on the raising thread before anything is posted.
  std::vector<json::Value> frames =
      exception_report::framesFromCallStack(exception.callStackSymbols);
  // The failure happened on the analytics queue: its state may be half-changed
  // and it cannot wait for itself, so nothing is reported.
  if (queue_->isCurrent()) return;

  // The raising thread waits on this for at most uncaughtReportLimit. The exception is copied into
  // the block.
  auto done = std::make_shared<std::binary_semaphore>(0);
  queue_->async([self = shared_from_this(), done, exception, properties = std::move(properties),
                 frames = std::move(frames)]() mutable {
    // When inactive, nothing is queued, but the semaphore is still released so the raising thread
    // is not held for the full limit.
    if (self->isSetup_) {
      const std::string value = exception_report::truncated(
          exception.reason.value_or("Uncaught exception"), maxExceptionValueLength);
      self->enqueueException(exception.name, value, std::move(properties),
                             PostHogExceptionLevel::fatal, false, true, std::move(frames));
      // Waiting sends, each bounded by uncaughtSendTimeout, push out everything pending, not only
      // this report.
      self->sendPendingEvents(true, self->dependencies_.uncaughtSendTimeout);
    }
    done->release();
  });
  (void)done->try_acquire_for(dependencies_.uncaughtReportLimit);
}

void PostHogTracker::installErrorHandlers() {
  // This flag, unlike isSetup_, survives deactivate(), so a reactivation installs no second
  // handler.
  if (errorHandlersInstalled_) return;
  errorHandlersInstalled_ = true;
  std::weak_ptr<PostHogTracker> weak = weak_from_this();
  // The handler may outlive the tracker; the weak capture lets it do nothing then.
  dependencies_.installUncaughtHandler([weak](const UncaughtException& exception) {
    if (auto self = weak.lock()) self->captureUncaughtException(exception);
  });
}

void PostHogTracker::enqueueException(const std::string& type, const std::string& value,
                                      Properties properties, PostHogExceptionLevel level,
                                      bool handled, bool includeStackTrace,
                                      std::optional<std::vector<json::Value>> stackFrames) {
  std::vector<json::Value> frames;
  // Frames passed in take precedence. Otherwise the current stack is used, minus its three
  // innermost lines, when includeStackTrace asks for it.
  if (stackFrames) {
    frames = std::move(*stackFrames);
  } else if (includeStackTrace) {
    frames = buildStackTraceFrames(3);
  }
  Properties merged = mergedProperties(std::move(properties));
  // One entry per event. Its "stacktrace" is absent when no frames were found.
  merged["$exception_list"] =
      json::Value::array({exception_report::entry(type, value, handled, frames)});
  merged["$exception_level"] = std::string(toString(level));
  enqueue("$exception", std::move(merged));
}

std::vector<json::Value> buildStackTraceFrames(std::size_t skipFrames) {
  std::vector<std::string> lines = currentCallStackSymbols();
  // When the stack has no more lines than are skipped, the result is empty.
  if (lines.size() <= skipFrames) return {};
  // The innermost lines come first, so they are removed from the front before the order is
  // reversed.
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skipFrames));
  return exception_report::framesFromCallStack(lines);
}

}  // namespace clikora
