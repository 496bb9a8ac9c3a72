#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/task_queue.hpp"
#include "platform/bundle.hpp"
#include "platform/http_client.hpp"
#include "platform/updater.hpp"

namespace clikora::platform {

// Update checks against a small JSON feed, `{"version": "<display version>"}`.
// With no feed address it is inert: it never reports an update. With one, a
// probe or a check fetches the feed and reports the feed's version as found when
// it is newer than the running version, and not found otherwise (also when the
// feed cannot be read). It only reports; it downloads and installs nothing, so it
// never relaunches the application. The feed must be https (http only to a
// loopback host). Answers are delivered on the main queue. A check the user
// starts is presented through `userCheck()`: not configured at once when inert,
// else checking, then up to date, the newer version, or why it failed (with the
// feed's credentials and query left out).
class LinuxUpdater final : public Updater {
 public:
  struct Options {
    std::string feedURL;         // empty: inert
    std::string currentVersion;  // the running display version, e.g. "1.2.0"
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<HttpClient> httpClient;
    std::chrono::milliseconds timeout{30'000};
  };

  explicit LinuxUpdater(Options options);

  // The feed address the installation configures: the bundle's "UpdateFeedURL"
  // info value, else the "CLIKORA_UPDATE_FEED_URL" environment variable, trimmed;
  // empty when neither holds one.
  [[nodiscard]] static std::string configuredFeedURL(const Bundle& bundle);

  void start(std::weak_ptr<UpdaterDelegate> delegate) override;
  void checkForUpdateInformation() override;
  void checkForUpdates() override;

  [[nodiscard]] bool isInert() const { return options_.feedURL.empty(); }

  // Compares dotted versions component by component by their leading digits;
  // missing components count as 0 ("1.2" equals "1.2.0").
  [[nodiscard]] static bool isNewerVersion(std::string_view candidate, std::string_view current);
  // The version a feed document names, or none when it is not a feed.
  [[nodiscard]] static std::optional<std::string> feedVersion(std::string_view document);

 private:
  void check(bool userInitiated);

  Options options_;
  std::weak_ptr<UpdaterDelegate> delegate_;
};

}  // namespace clikora::platform
