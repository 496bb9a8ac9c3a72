/*
 * Checks TrayHost: reading the screen number out of an X display name, and finding no XEmbed tray
 * when run offscreen.
 */
#include "ui/menubar/tray_host.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace clikora::testing {
namespace {

// The screen is the number after the display's dot; with no dot it is 0, while an empty name, a
// trailing dot, or a non-digit or negative screen give no value.
TEST(TrayHost, FindsTheScreenAnXDisplayNamePointsAt) {
  struct Case {
    std::string_view display;
    std::optional<int> screen;
  };
  const Case cases[] = {
      {":0", 0},
      {":0.1", 1},
      {"localhost:10.2", 2},
      {"[::1]:0.3", 3},
      {"host:1", 0},
      {"", std::nullopt},
      {":0.", std::nullopt},
      {":0.x", std::nullopt},
      {":0.-1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::TrayHost::screenOfDisplay(c.display), c.screen) << c.display;
}

// These tests run offscreen, where no tray can answer.
TEST(TrayHost, OffscreenThereIsNoHost) {
  const ui::TrayHost host;
  EXPECT_FALSE(host.hasXEmbedTray());
}

}  // namespace
}  // namespace clikora::testing
