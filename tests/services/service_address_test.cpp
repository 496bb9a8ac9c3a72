#include <gtest/gtest.h>

#include "platform/http_client.hpp"
#include "services/event_queue.hpp"

namespace clikora {
namespace {

using platform::ServiceAddressCheck;

TEST(ServiceAddress, OnlySecureOrLoopbackAddressesMayCarryASecret) {
  struct Case {
    const char* url;
    ServiceAddressCheck expected;
  };
  const Case cases[] = {
      {"https://us.i.posthog.com/batch/", ServiceAddressCheck::allowed},
      {"https://us.i.posthog.com//batch/", ServiceAddressCheck::allowed},
      {"HTTPS://Example.COM:8443/batch/", ServiceAddressCheck::allowed},
      {"https://[2001:db8::1]/batch/", ServiceAddressCheck::allowed},
      {"http://127.0.0.1:8080/batch/", ServiceAddressCheck::allowed},
      {"http://127.1.2.3/batch/", ServiceAddressCheck::allowed},
      {"http://localhost:9/batch/", ServiceAddressCheck::allowed},
      {"http://[::1]:9/batch/", ServiceAddressCheck::allowed},
      {"http://us.i.posthog.com/batch/", ServiceAddressCheck::insecure},
      {"http://128.0.0.1/batch/", ServiceAddressCheck::insecure},
      {"http://127.0.0.1.evil.com/batch/", ServiceAddressCheck::insecure},
      {"http://localhost.evil.com/batch/", ServiceAddressCheck::insecure},
      {"http://127.0.0.1@evil.com/batch/", ServiceAddressCheck::insecure},
      {"http://[::2]/batch/", ServiceAddressCheck::insecure},
      {"not a url/batch/", ServiceAddressCheck::invalid},
      {"/batch/", ServiceAddressCheck::invalid},
      {"ftp://example.com/batch/", ServiceAddressCheck::invalid},
      {"file:///etc/passwd", ServiceAddressCheck::invalid},
      {"https:///batch/", ServiceAddressCheck::invalid},
      {"https://exa mple.com/batch/", ServiceAddressCheck::invalid},
      {"https://example.com:port/batch/", ServiceAddressCheck::invalid},
      {"https://example.com\n/batch/", ServiceAddressCheck::invalid},
      {"https://[::1/batch/", ServiceAddressCheck::invalid},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.url);
    EXPECT_EQ(platform::checkServiceAddress(testCase.url), testCase.expected);
  }
}

TEST(PendingEventQueue, BatchesOfTwentyAndAtMostAHundredLeftAfterABatch) {
  PendingEventQueue queue(20, 100);
  for (int i = 0; i < 125; ++i) {
    const bool sendNow = queue.append(QueuedEvent{"e" + std::to_string(i), {}, ""});
    EXPECT_EQ(sendNow, i >= 19) << i;
  }
  const auto batch = queue.takeBatch();
  ASSERT_EQ(batch.size(), 20u);
  EXPECT_EQ(batch.front().event, "e0");
  EXPECT_EQ(batch.back().event, "e19");
  ASSERT_EQ(queue.size(), 100u);  // e20..e24 were the oldest beyond the cap
  EXPECT_EQ(queue.takeBatch().front().event, "e25");
}

TEST(IsoTimestamp, WholeSecondsInUtc) {
  EXPECT_EQ(isoTimestamp(Date::fromUnixSeconds(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(isoTimestamp(Date::fromUnixSeconds(1778307200.999)), "2026-05-09T06:13:20Z");
  EXPECT_EQ(isoTimestamp(Date{0}), "2001-01-01T00:00:00Z");
}

}  // namespace
}  // namespace clikora
