// Screenshots of the main window's Features page in its main states, light and dark.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/events.hpp"
#include "ui/root_view_harness.hpp"
#include "ui/window/main_section.hpp"

namespace clikora::testing {
namespace {

namespace type = platform::event_type;

// A window tall enough for every card with its settings shown.
constexpr QSize kWindowSize(900, 1260);

// Whether accessibility trust is granted before the model is made.
enum class Access { granted, missing };

// Shows the window on the Features page over a model set up by `prepare`, lets
// `act` work on the shown page, and saves it as features_<name>_light and _dark.
void shootFeaturesPage(const std::string& name, Access access,
                       const std::function<void(AppState&)>& prepare,
                       const std::function<void(RootViewHarness&)>& act = {}) {
  // Each theme gets its own harness, so the light and dark shots do not share a model or a window.
  for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
    RootViewHarness harness;
    // Trust is set before `make()`, so the model starts with that permission state.
    harness.accessibility.setTrusted(access == Access::granted);
    harness.make();
    harness.appState->appTheme = theme;
    prepare(*harness.appState);
    auto& view = harness.show(kWindowSize);
    view.setSelectedSection(ui::MainSection::features);
    harness.run();
    // `act` is optional. When given, the harness runs again so its effects are applied before the
    // shot.
    if (act) {
      act(harness);
      harness.run();
    }
    // For example, "all_off" in the dark theme is saved as features_all_off_dark.
    saveScreenshot(harness.root(),
                   "features_" + name + (theme == AppTheme::dark ? "_dark" : "_light"));
  }
}

// Three rows with different buttons and delays: left at 200 ms, and buttons 2 and 4 at 120 and 350
// ms.
void recordSomeButtons(AppState& state) {
  state.targetedButtons = std::vector<TargetButton>{{type::leftMouseDown, 0, 200},
                                                    {type::otherMouseDown, 2, 120},
                                                    {type::otherMouseDown, 4, 350}};
}

TEST(ui_screenshots, FeaturesAllOff) {
  // Nothing is set, so the shot shows the model exactly as `make()` leaves it.
  shootFeaturesPage("all_off", Access::granted, [](AppState&) {});
}

// Every preset is set to custom with a custom value, so the custom-value controls appear in the
// shot.
TEST(ui_screenshots, FeaturesAllOnWithCustomPresets) {
  shootFeaturesPage("all_on_custom", Access::granted, [](AppState& state) {
    state.fixDoubleClicksEnabled = true;
    recordSomeButtons(state);
    state.cmdScrollZoomEnabled = true;
    state.cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
    state.cmdScrollZoomCustomSpeed = 0.042;
    state.smoothScrollEnabled = true;
    state.smoothScrollSpeed = SmoothScrollSpeed::custom;
    state.smoothScrollCustomSpeed = 88;
    state.smoothScrollSmoothness = SmoothScrollSmoothness::custom;
    state.smoothScrollCustomSmoothness = 0.12;
    state.shiftHorizontalScrollEnabled = true;
    state.shiftHorizontalScrollSpeed = SmoothScrollSpeed::custom;
    state.shiftHorizontalScrollCustomSpeed = 42.6;
    state.safariNavigationEnabled = true;
  });
}

TEST(ui_screenshots, FeaturesWhileRecording) {
  shootFeaturesPage(
      "recording", Access::granted,
      [](AppState& state) {
        state.fixDoubleClicksEnabled = true;
        state.targetedButtons = std::vector<TargetButton>{{type::leftMouseDown, 0, 200}};
        state.smoothScrollEnabled = true;
      },
      [](RootViewHarness& harness) {
        // The click happens after the page is shown, so the shot catches the card in its recording
        // state.
        click(findNamed(harness.root(), "features.clickDebounce.record"));
      });
}

TEST(ui_screenshots, FeaturesWithoutThePermission) {
  // Without trust, several features are still switched on, so the shot shows checked but barred
  // switches.
  shootFeaturesPage("no_permission", Access::missing, [](AppState& state) {
    state.fixDoubleClicksEnabled = true;
    recordSomeButtons(state);
    state.cmdScrollZoomEnabled = true;
    state.safariNavigationEnabled = true;
  });
}

}  // namespace
}  // namespace clikora::testing
