// Screenshots of the Features page in its main states, light and dark.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/qt/qt_theme.hpp"
#include "ui/features/features_fixture.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::testing {
namespace {

namespace type = platform::event_type;

// Shows the Features page over a model set up by `prepare`, lets `act` work on
// the shown page, and saves it as features_<name>_light and _dark.
void shootFeaturesPage(const std::string& name, const std::function<void(FeaturesScene&)>& prepare,
                       const std::function<void(FeaturesScene&)>& act = {}) {
  for (const auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
    FeaturesScene scene;
    prepare(scene);
    auto page = std::make_unique<ui::PageFrame>();
    page->addWidget(ui::pageHeader(QStringLiteral("Features")));
    for (ui::FeatureCard* card : ui::makeFeatureCards(scene.context()))
      page->addWidget(new ui::SettingsCard(card));
    page->setPalette(platform::appearancePalette(appearance));
    page->setAutoFillBackground(true);
    page->resize(760, 1180);
    scene.window = std::move(page);
    scene.window->show();
    scene.settle();
    if (act) {
      act(scene);
      scene.settle();
    }
    const bool dark = appearance == platform::Appearance::dark;
    saveScreenshot(*scene.window, "features_" + name + (dark ? "_dark" : "_light"));
  }
}

void recordSomeButtons(FeaturesScene& scene) {
  scene.state->targetedButtons = std::vector<TargetButton>{{type::leftMouseDown, 0, 200},
                                                           {type::otherMouseDown, 2, 120},
                                                           {type::otherMouseDown, 4, 350}};
}

TEST(ui_screenshots, FeaturesAllOff) {
  shootFeaturesPage("all_off", [](FeaturesScene&) {});
}

TEST(ui_screenshots, FeaturesAllOnWithCustomPresets) {
  shootFeaturesPage("all_on_custom", [](FeaturesScene& scene) {
    AppState& state = *scene.state;
    state.fixDoubleClicksEnabled = true;
    recordSomeButtons(scene);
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
      "recording",
      [](FeaturesScene& scene) {
        scene.state->fixDoubleClicksEnabled = true;
        scene.state->targetedButtons = std::vector<TargetButton>{{type::leftMouseDown, 0, 200}};
        scene.state->smoothScrollEnabled = true;
      },
      [](FeaturesScene& scene) { click(scene.named("features.clickDebounce.record")); });
}

TEST(ui_screenshots, FeaturesWithoutThePermission) {
  shootFeaturesPage("no_permission", [](FeaturesScene& scene) {
    scene.accessibility.setTrusted(false);
    scene.state->checkAccessibility();
    scene.state->fixDoubleClicksEnabled = true;
    recordSomeButtons(scene);
    scene.state->cmdScrollZoomEnabled = true;
    scene.state->safariNavigationEnabled = true;
  });
}

}  // namespace
}  // namespace clikora::testing
