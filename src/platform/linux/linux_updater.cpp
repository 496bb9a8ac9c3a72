/*
 * Checks for updates by fetching a JSON feed and comparing its version with the running one. Both
 * public check calls go through check(), which returns early when no feed address is set and
 * tracks user-started checks through beginUserCheck and finishUserCheck. It builds a deliver
 * callback that strips credentials from errors and hops to the main queue before logging and
 * telling the delegate. The HTTP reply is read by feedVersion and judged by isNewerVersion. The
 * delegate stored by start() is held weakly, so with no delegate, or a released one, the answer is
 * dropped after the user-check bookkeeping.
 */
#include "platform/linux/linux_updater.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/log.hpp"

namespace clikora::platform {
namespace {

// Longest version string accepted from the feed.
constexpr std::size_t kMaxVersionLength = 64;

// Splits on dots and reads each part's leading digits, capping each at UINT32_MAX, then drops
// trailing zeros so "1.2.0" and "1.2" both give {1,2}. A part without leading digits counts as 0,
// so "2.x.3" gives {2,0,3}, and an empty string gives {}.
std::vector<std::uint64_t> versionNumbers(std::string_view version) {
  std::vector<std::uint64_t> numbers;
  std::size_t begin = 0;
  // Uses <= so that an empty part after a final dot is still read as 0; the loop ends once begin
  // passes the end.
  while (begin <= version.size()) {
    const std::size_t dot = std::min(version.find('.', begin), version.size());
    std::uint64_t number = 0;
    for (std::size_t i = begin; i < dot && version[i] >= '0' && version[i] <= '9'; ++i)
      number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(version[i] - '0'),
                                       UINT32_MAX);
    numbers.push_back(number);
    begin = dot + 1;
  }
  while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
  return numbers;
}

std::string trimmedAscii(std::string_view text) {
  // ASCII whitespace: space and the control characters tab through carriage return.
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // Searching resumes after the inserted text, so a replacement that itself contains `from` is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The feed address as it may be shown: without the user name and password and
// without the query, which may carry an access token.
std::string shownAddress(std::string_view url) {
  std::string shown(url.substr(0, url.find_first_of("?#")));
  const std::size_t authority = shown.find("://");
  if (authority == std::string::npos) return shown;
  const std::size_t hostEnd = shown.find('/', authority + 3);
  // Searching back from the first '/' after the host limits the search to the authority, so an '@'
  // in the path is kept; with no path, the whole string is searched.
  const std::size_t at = shown.rfind('@', hostEnd);
  if (at != std::string::npos && at > authority) shown.erase(authority + 3, at + 1 - authority - 3);
  return shown;
}

// `error` with the feed address in its shown form, so that neither the log nor
// the window ever carries the feed's credentials.
std::string withoutSecrets(std::string error, std::string_view feedURL) {
  // Only exact copies of the configured feed URL are replaced; a differently written form of the
  // address in the error stays.
  replaceAll(error, feedURL, shownAddress(feedURL));
  return error;
}

}  // namespace

std::string LinuxUpdater::configuredFeedURL(const Bundle& bundle) {
  // A non-empty info value wins; a missing or all-whitespace one falls through to the environment
  // variable.
  std::string fromInfo = trimmedAscii(bundle.infoValue("UpdateFeedURL").value_or(""));
  if (!fromInfo.empty()) return fromInfo;
  return trimmedAscii(bundle.environmentValue("CLIKORA_UPDATE_FEED_URL").value_or(""));
}

LinuxUpdater::LinuxUpdater(Options options) : options_(std::move(options)) {}

void LinuxUpdater::start(std::weak_ptr<UpdaterDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void LinuxUpdater::checkForUpdateInformation() {
  check(false);
}

void LinuxUpdater::checkForUpdates() {
  check(true);
}

bool LinuxUpdater::isNewerVersion(std::string_view candidate, std::string_view current) {
  const auto currentNumbers = versionNumbers(current);
  const auto candidateNumbers = versionNumbers(candidate);
  // Lexicographic on the normalised numbers: current {1,2} against candidate {1,2,1} is a proper
  // prefix, so the candidate is newer; {1,10} against {1,9} is not.
  return std::lexicographical_compare(currentNumbers.begin(), currentNumbers.end(),
                                      candidateNumbers.begin(), candidateNumbers.end());
}

std::optional<std::string> LinuxUpdater::feedVersion(std::string_view document) {
  try {
    const json::Value value = json::parse(document, 8);
    // Only json::DecodeError is caught here; any other exception from parsing or reading leaves
    // this function.
    if (!value.is_object()) return std::nullopt;
    const std::string version = json::ObjectReader(value).required<std::string>("version");
    if (version.empty() || version.size() > kMaxVersionLength) return std::nullopt;
    // Only visible ASCII passes, with no spaces or control bytes, so the version can go into logs
    // and messages as it is.
    const bool printable = std::all_of(version.begin(), version.end(), [](char c) {
      return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!printable) return std::nullopt;
    return version;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

void LinuxUpdater::check(bool userInitiated) {
  // An inert updater answers a user check with the not-configured presentation and ignores a
  // background probe, without telling the delegate.
  if (isInert()) {
    if (userInitiated) {
      logLine("Software updates are not configured");
      presentNotConfigured(options_.currentVersion);
    }
    return;
  }
  // A check the user asks for while one runs is answered by the running one.
  if (userInitiated && !beginUserCheck(options_.currentVersion)) return;
  // Captures the queue, delegate, feed URL and user-check state by value, so the callback does not
  // refer to this updater; the user-check state is held weakly.
  auto deliver = [mainQueue = options_.mainQueue, delegate = delegate_, userInitiated,
                  userCheck = userInitiated ? userCheckState() : std::weak_ptr<UserCheckState>(),
                  feedURL = options_.feedURL](std::optional<std::string> found,
                                              std::optional<std::string> error) {
    // Scrubbed before the hop to the main queue, so no later step sees the address with its
    // credentials.
    if (error) error = withoutSecrets(std::move(*error), feedURL);
    mainQueue->async(
        [delegate, userInitiated, userCheck, found = std::move(found), error = std::move(error)] {
          if (userInitiated) {
            // Only user-started checks finish the user-check state and write log lines; background
            // probes only reach the delegate.
            finishUserCheck(userCheck, found, error);
            if (found)
              logLine("Update available: " + *found);
            else if (error)
              logLine("Update check failed: " + *error);
            else
              logLine("No update available");
          }
          auto strong = delegate.lock();
          if (!strong) return;
          if (found)
            strong->updaterDidFindValidUpdate(UpdateItem{*found});
          else
            strong->updaterDidNotFindUpdate(error);
        });
  };

  // A refused address is reported through deliver like any failed check, so the user and the
  // delegate still get an answer.
  if (checkServiceAddress(options_.feedURL) != ServiceAddressCheck::allowed) {
    deliver(std::nullopt, "the update feed must be an https address");
    return;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = options_.feedURL;
  request.headers = {{"Accept", "application/json"}};
  request.timeout = options_.timeout;
  options_.httpClient->send(
      std::move(request), [deliver, current = options_.currentVersion](HttpResponse response) {
        if (!response.succeeded()) {
          // The client's own error text is used when it has one, else the status, for example "the
          // update feed answered 404".
          deliver(std::nullopt, response.error.value_or("the update feed answered " +
                                                        std::to_string(response.statusCode)));
          return;
        }
        const auto version = feedVersion(response.body);
        if (!version) {
          deliver(std::nullopt, std::string("the update feed could not be read"));
        } else if (isNewerVersion(*version, current)) {
          deliver(*version, std::nullopt);
        } else {
          // A same or older version reports not found, with no error.
          deliver(std::nullopt, std::nullopt);
        }
      });
}

}  // namespace clikora::platform
