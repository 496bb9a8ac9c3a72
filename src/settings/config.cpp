/*
 * Reads the analytics service settings and the version text from a bundle's info values and
 * environment, and the tracking opt-in from user defaults. Each service value takes the info value
 * first, then the environment variable, each trimmed, and falls back to a fixed default when both
 * are blank. Development mode overrides everything: it keeps analytics unconfigured whatever token
 * is supplied. Nothing is cached, so each call reads the bundle again.
 */
#include "settings/config.hpp"

#include <optional>
#include <string>

#include "platform/bundle.hpp"
#include "platform/user_defaults.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

// The trimmed info value, or none when it is absent or blank.
std::optional<std::string> infoText(const platform::Bundle& bundle, std::string_view key) {
  const auto value = bundle.infoValue(key);
  if (!value) return std::nullopt;
  std::string trimmed = trimmedWhitespaceAndNewlines(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// An absent variable becomes empty text, so callers only need to test for emptiness.
std::string environmentText(const platform::Bundle& bundle, std::string_view name) {
  return trimmedWhitespaceAndNewlines(bundle.environmentValue(name).value_or(std::string()));
}

std::string serviceSetting(const platform::Bundle& bundle, std::string_view infoKey,
                           std::string_view environmentName, std::string_view fallback) {
  // A non-blank info value wins even when the variable is set: info " abc " and environment "xyz"
  // give "abc".
  if (auto fromInfo = infoText(bundle, infoKey)) return *fromInfo;
  std::string fromEnvironment = environmentText(bundle, environmentName);
  if (fromEnvironment.empty()) return std::string(fallback);
  return fromEnvironment;
}

// Case-insensitive after trimming: " YES " and "True" count, while "on" and "2" do not.
bool isAffirmative(std::string_view text) {
  const std::string word = lowercased(trimmedWhitespaceAndNewlines(text));
  return word == "true" || word == "1" || word == "yes";
}

}  // namespace

bool Config::isDevelopmentMode(const platform::Bundle& bundle) {
  // The info value can only switch development mode on, never off.
  if (const auto value = bundle.infoValue("DevelopmentMode"); value && isAffirmative(*value))
    return true;
  // A present DEV_MODE, even an empty one, hides DEVELOPMENT_MODE.
  auto environment = bundle.environmentValue("DEV_MODE");
  if (!environment) environment = bundle.environmentValue("DEVELOPMENT_MODE");
  return isAffirmative(environment.value_or(std::string()));
}

std::string Config::postHogProjectToken(const platform::Bundle& bundle) {
  return serviceSetting(bundle, "PostHogProjectToken", "POSTHOG_PROJECT_TOKEN", "");
}

std::string Config::postHogHost(const platform::Bundle& bundle) {
  return serviceSetting(bundle, "PostHogHost", "POSTHOG_HOST", defaultPostHogHost);
}

std::string Config::postHogProjectID(const platform::Bundle& bundle) {
  return serviceSetting(bundle, "PostHogProjectID", "POSTHOG_PROJECT_ID", defaultPostHogProjectID);
}

bool Config::isAnalyticsTrackingEnabled(const platform::UserDefaults& defaults) {
  // A missing key gives the default, which is true, so tracking stays on until a value is stored.
  if (!defaults.contains(analyticsTrackingKey)) return defaultAnalyticsTrackingEnabled;
  return defaults.boolValue(analyticsTrackingKey);
}

bool Config::isPostHogConfigured(const platform::Bundle& bundle) {
  if (isDevelopmentMode(bundle)) return false;
  // The token's fallback is empty, so without one from the bundle or the environment analytics
  // count as not configured.
  return !postHogProjectToken(bundle).empty();
}

bool Config::isPostHogEnabled(const platform::Bundle& bundle,
                              const platform::UserDefaults& defaults) {
  // The bundle is checked first, and the user defaults are read only when it allows analytics.
  return isPostHogConfigured(bundle) && isAnalyticsTrackingEnabled(defaults);
}

std::string Config::appVersion(const platform::Bundle& bundle) {
  const std::string shortVersion = infoText(bundle, "CFBundleShortVersionString").value_or("");
  const std::string build = infoText(bundle, "CFBundleVersion").value_or("");
  // Both parts show only when they differ: "1.2" and "45" give "1.2 (45)", but "1.2" and "1.2"
  // give just "1.2".
  if (!shortVersion.empty() && !build.empty() && shortVersion != build)
    return shortVersion + " (" + build + ")";
  if (!shortVersion.empty()) return shortVersion;
  if (!build.empty()) return build;
  // Reached when neither info value is present and non-blank.
  return "unknown";
}

}  // namespace clikora
