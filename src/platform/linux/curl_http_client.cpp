/*
 * Runs HTTP GET and POST requests through libcurl's multi interface on one worker thread, started
 * by the first send. send queues a request under the mutex and wakes the worker. The worker turns
 * queued requests into easy handles, drives them with curl_multi_perform and passes each result to
 * its completion, waiting on the condition variable when idle and in curl_multi_poll while
 * transfers run. The client and the worker's lambda share ownership of State, so it outlives the
 * client when the destructor runs on the worker. Completions run on the worker thread. On stop,
 * running and queued requests all complete with "cancelled" before the multi handle is released.
 */
#include "platform/linux/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace clikora::platform {
namespace {

// curl_global_init runs once per process, before the first multi handle exists, even when several
// clients start from different threads.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Pending {
  HttpRequest request;
  HttpClient::Completion completion;
};

// One transfer under way; owned by the worker thread.
struct Transfer {
  HttpClient::Completion completion;
  // libcurl does not copy CURLOPT_POSTFIELDS data, so the body must live here for the whole
  // transfer.
  std::string requestBody;
  std::string responseBody;
  std::size_t maxResponseBytes = 0;
  bool tooLarge = false;
  curl_slist* headers = nullptr;
  // Registered as CURLOPT_ERRORBUFFER; the unique_ptr in transfers keeps its address fixed while
  // the map changes.
  char errorText[CURL_ERROR_SIZE] = {};
};

// The check covers the total before appending: with a limit of 1000 and 900 bytes held, a 200-byte
// chunk gives 1100 > 1000, sets tooLarge and returns 0, which ends the transfer with a write error
// that finish reports as "response too large".
std::size_t writeResponse(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  if (transfer->responseBody.size() + length > transfer->maxResponseBytes) {
    transfer->tooLarge = true;
    return 0;  // makes curl abort the transfer
  }
  transfer->responseBody.append(data, length);
  return length;
}

HttpResponse failure(std::string message) {
  HttpResponse response;
  response.error = std::move(message);
  return response;
}

}  // namespace

// While transfers are under way the worker waits in curl for their sockets, at
// most this long between looks at the queue (curl's own timers cut it shorter).
constexpr std::chrono::milliseconds kTransferPoll{1000};

struct CurlHttpClient::State {
  Options options;
  std::mutex mutex;              // guards incoming, stopping and multi (for the wake-up)
  std::condition_variable wake;  // an idle worker waits here for work or the stop
  std::deque<Pending> incoming;
  bool stopping = false;
  // Set in send and cleared in cancelEverything, both under the mutex, so wakeWorker never reaches
  // a released handle.
  CURLM* multi = nullptr;

  // Worker-thread only.
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;

  void run();
  void wakeWorker();  // with the mutex held
  void start(Pending pending);
  void finish(CURL* easy, CURLcode result);
  void cancelEverything();
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

// Joining from the worker itself is an error for std::thread; when send was never called there is
// no worker to join.
CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->wakeWorker();
  }
  // A completion may drop the last reference to the client on the worker itself;
  // the worker then finishes on its own, keeping the shared state alive.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else if (worker_.joinable()) {
    worker_.join();
  }
}

// The multi handle and worker are created under the same lock as the first push, so the worker
// always finds multi set.
void CurlHttpClient::send(HttpRequest request, Completion completion) {
  std::lock_guard lock(state_->mutex);
  state_->incoming.push_back(Pending{std::move(request), std::move(completion)});
  if (!worker_.joinable()) {
    initialiseCurlOnce();
    state_->multi = curl_multi_init();
    worker_ = std::thread([state = state_] { state->run(); });
  }
  state_->wakeWorker();
}

// notify_one ends an idle wait; curl_multi_wakeup ends a wait inside curl_multi_poll.
void CurlHttpClient::State::wakeWorker() {
  wake.notify_one();
  if (multi != nullptr) curl_multi_wakeup(multi);
}

void CurlHttpClient::State::run() {
  while (true) {
    std::deque<Pending> arrived;
    {
      std::unique_lock lock(mutex);
      if (transfers.empty() && incoming.empty() && !stopping) {
        // Nothing under way: sleeps until send() or the destructor wakes it.
        if (options.onWait) options.onWait(std::nullopt);
        wake.wait(lock, [this] { return stopping || !incoming.empty(); });
      }
      // Stop wins over queued work: requests still in incoming are completed by cancelEverything.
      if (stopping) break;
      // Taking the whole queue and releasing the lock before start lets completions call send
      // without deadlocking on the mutex.
      arrived.swap(incoming);
    }
    for (auto& pending : arrived) start(std::move(pending));

    int running = 0;
    curl_multi_perform(multi, &running);
    int remaining = 0;
    // Drains every finished message; finish removes each handle before the next poll.
    while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
    // With nothing left in flight the loop returns to the condition-variable wait.
    if (transfers.empty()) continue;
    // Sleeps until a socket is ready, a time-out of curl's is due, or send() wakes it.
    if (options.onWait) options.onWait(kTransferPoll);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kTransferPoll.count()), nullptr);
  }
  cancelEverything();
}

void CurlHttpClient::State::start(Pending pending) {
  HttpRequest& request = pending.request;
  // Other methods fail at once without touching curl, with the completion called on the worker.
  if (request.method != "POST" && request.method != "GET") {
    pending.completion(failure("unsupported method " + request.method));
    return;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    pending.completion(failure("could not start a transfer"));
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->completion = std::move(pending.completion);
  transfer->requestBody = std::move(request.body);
  transfer->maxResponseBytes = options.maxResponseBytes;
  for (const auto& [name, value] : request.headers)
    transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());

  // Clamped to at least 1 ms because libcurl treats 0 as no time-out; a zero timeout becomes 1 ms.
  // The same value bounds both connecting and the whole transfer.
  const long timeoutMs = std::max<long>(1, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed, so a 3xx comes back as its status code.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals, which a multi-threaded program needs.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeResponse);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // An explicit size lets the body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer->requestBody.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    // The completion is moved out before the handle and list are freed and called last.
    auto completion = std::move(transfer->completion);
    curl_slist_free_all(transfer->headers);
    curl_easy_cleanup(easy);
    completion(failure("could not start a transfer"));
    return;
  }
  transfers.emplace(easy, std::move(transfer));
}

// Unknown handles are ignored. Any HTTP status, including 4xx and 5xx, is a response; error is set
// only when curl itself failed.
void CurlHttpClient::State::finish(CURL* easy, CURLcode result) {
  auto found = transfers.find(easy);
  if (found == transfers.end()) return;
  std::unique_ptr<Transfer> transfer = std::move(found->second);
  transfers.erase(found);

  HttpResponse response;
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int>(status);
    response.body = std::move(transfer->responseBody);
  } else if (transfer->tooLarge) {
    response.error = "response too large";
  } else {
    std::string message = curl_easy_strerror(result);
    if (transfer->errorText[0] != '\0') message += std::string(": ") + transfer->errorText;
    response.error = std::move(message);
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(transfer->headers);
  transfer->completion(std::move(response));
}

// Runs once, on the worker, after the loop ends; transfers under way are cancelled before requests
// that never started.
void CurlHttpClient::State::cancelEverything() {
  std::deque<Pending> notStarted;
  {
    std::lock_guard lock(mutex);
    notStarted.swap(incoming);
  }
  for (auto& [easy, transfer] : transfers) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(transfer->headers);
    transfer->completion(failure("cancelled"));
  }
  transfers.clear();
  for (auto& pending : notStarted) pending.completion(failure("cancelled"));
  CURLM* finished = nullptr;
  {
    std::lock_guard lock(mutex);
    // multi is cleared under the mutex before release, so a late wakeWorker from another thread
    // skips curl_multi_wakeup.
    finished = std::exchange(multi, nullptr);
  }
  curl_multi_cleanup(finished);
}

}  // namespace clikora::platform
