#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/json.hpp"
#include "base/task_queue.hpp"
#include "platform/bundle.hpp"
#include "platform/http_client.hpp"
#include "platform/user_defaults.hpp"
#include "services/event_queue.hpp"
#include "services/exception_report.hpp"
#include "services/uncaught_exception_handler.hpp"

namespace clikora {

// The anonymous analytics client. It queues events in memory on its own serial
// queue and uploads them to the analytics service's batch interface: at most 20
// per request, 1 s after the newest event or at once when 20 are waiting. It is
// active only while analytics are allowed (not development mode, a project token
// configured, the user's setting on); while inactive every event is dropped. The
// installation is identified by a random id kept in the user defaults. It also
// reports handled errors and, through a process-wide terminate handler, uncaught
// exceptions, as "$exception" events.
//
// Every operation may be called from any thread; all state lives on the queue.
class PostHogTracker : public std::enable_shared_from_this<PostHogTracker> {
 public:
  using Properties = json::Value;
  using UncaughtHandlerInstaller = std::function<void(UncaughtExceptionReporter reporter)>;

  static constexpr std::string_view queueLabel = "com.orvane.Presswick.posthog";
  static constexpr std::string_view distinctIDKey = "com.orvane.Presswick.posthog.distinctID";
  static constexpr std::string_view libraryName = "clikora-linux";
  static constexpr std::size_t maxQueueSize = 100;
  static constexpr std::size_t maxExceptionValueLength = exception_report::maxValueLength;
  static constexpr std::size_t flushBatchSize = 20;
  static constexpr std::chrono::milliseconds flushDelay{1000};

  struct Dependencies {
    // The analytics queue; a thread-backed queue labelled `queueLabel` when empty.
    std::shared_ptr<SerialQueue> queue;
    // Sends the batches; nothing is sent when empty.
    std::shared_ptr<platform::HttpClient> httpClient;
    // Service settings and the version; analytics stay off when either is empty.
    std::shared_ptr<const platform::Bundle> bundle;
    std::shared_ptr<platform::UserDefaults> defaults;
    // Timestamps of the events; the system clock when empty. Must outlive the client.
    const Clock* clock = nullptr;
    std::string osName = "Linux";
    std::string osVersion;
    // Time-out of an ordinary upload request.
    std::chrono::milliseconds requestTimeout{60'000};
    // How long the uncaught-exception path waits for each batch it sends.
    std::chrono::milliseconds uncaughtSendTimeout{1'500};
    // How long the thread that raised an uncaught exception waits in all for its
    // report to be queued and sent.
    std::chrono::milliseconds uncaughtReportLimit{10'000};
    // Installs the uncaught-exception reporter; the process-wide terminate handler
    // (installUncaughtExceptionHandler) when empty.
    UncaughtHandlerInstaller installUncaughtHandler;
  };

  static std::shared_ptr<PostHogTracker> make(Dependencies dependencies);

  // The process-wide client. configureShared() gives it its dependencies and must
  // come before the first shared(); it returns false (and changes nothing) once
  // the client exists. Without it the shared client stays inactive.
  static bool configureShared(Dependencies dependencies);
  static PostHogTracker& shared();

  PostHogTracker(const PostHogTracker&) = delete;
  PostHogTracker& operator=(const PostHogTracker&) = delete;
  ~PostHogTracker();

  // Activates the client when analytics are allowed, then queues "app_launched"
  // and sends at once. Waits for the queue.
  void setup();
  // false: drops every queued event, cancels the scheduled send and deactivates;
  // true: activates (a fresh "$identify") and sends.
  void setAnalyticsEnabled(bool enabled);
  void capture(std::string event, Properties properties = Properties::object());
  // Captures "$screen" with "$screen_name" set to `name`.
  void screen(std::string name, Properties properties = Properties::object());
  void identify(Properties properties = Properties::object());
  // One send step, not waiting for it.
  void flush();

  // Reports a handled error: its type name and its message (cut to 1024 characters).
  void captureException(const std::exception& error, Properties properties = Properties::object(),
                        PostHogExceptionLevel level = PostHogExceptionLevel::error,
                        bool handled = true);
  // Reports a named failure; the value is sent whole.
  void captureException(std::string type, std::string value,
                        Properties properties = Properties::object(),
                        PostHogExceptionLevel level = PostHogExceptionLevel::error,
                        bool handled = true, bool includeStackTrace = true);
  // Reports an uncaught exception as fatal and waits (bounded) until everything
  // queued has been sent. Called on the thread that raised it. Reports nothing
  // when called on the analytics queue itself, which cannot wait for itself.
  void captureUncaughtException(const UncaughtException& exception,
                                Properties properties = Properties::object());

 private:
  explicit PostHogTracker(Dependencies dependencies);

  bool activateIfNeeded();
  void deactivate();
  void enqueueCapture(std::string event, Properties properties);
  void enqueueIdentify(Properties properties);
  void enqueue(std::string event, Properties properties);
  void flushSoon();
  void sendPendingEvents(bool waitForCompletion, std::chrono::milliseconds timeout);
  [[nodiscard]] bool isAnalyticsAllowed() const;
  [[nodiscard]] Properties mergedProperties(Properties properties) const;
  std::string resolveDistinctID();
  void installErrorHandlers();
  void enqueueException(const std::string& type, const std::string& value, Properties properties,
                        PostHogExceptionLevel level, bool handled, bool includeStackTrace,
                        std::optional<std::vector<json::Value>> stackFrames);
  [[nodiscard]] std::optional<std::string> uploadAddress();

  Dependencies dependencies_;
  std::shared_ptr<SerialQueue> queue_;
  const Clock* clock_;

  // Confined to queue_.
  PendingEventQueue pendingEvents_{flushBatchSize, maxQueueSize};
  std::optional<WorkItem> flushWorkItem_;
  bool isSetup_ = false;
  bool errorHandlersInstalled_ = false;
  std::string distinctID_;
  std::string refusedAddressLogged_;
};

// Lists the frames of the current thread as exception frames, outermost first,
// without its `skipFrames` innermost lines.
[[nodiscard]] std::vector<json::Value> buildStackTraceFrames(std::size_t skipFrames = 3);

}  // namespace clikora
