/*
 * Sends the input pipeline's exception reports through the tracker, copying each text property
 * into a JSON object first.
 */
#include "app/posthog_analytics.hpp"

namespace clikora {

void PostHogAnalytics::captureException(std::string_view type, std::string_view value,
                                        const ExceptionReporter::Properties& properties) {
  json::Value map = json::Value::object();
  for (const auto& [key, text] : properties) map[key] = text;
  tracker_.captureException(std::string(type), std::string(value), std::move(map));
}

}  // namespace clikora
