// Screenshots of the profile switcher, its menu and the Manage Profiles sheet.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "profiles_fixture.hpp"
#include "settings/app_theme.hpp"
#include "ui/features/profile_icon_grid.hpp"

namespace clikora::testing {
namespace {

// Three profiles, the second active with the Razer icon, the third a symbol.
void showThreeProfiles(ProfilesScene& scene, std::optional<AppTheme> theme = std::nullopt) {
  scene.store({"Work", "Evening games with the long wireless mouse", "Travel"},
              {std::nullopt, std::string("brand_razer"), std::string("computermouse")});
  scene.harness.make();
  if (theme) scene.harness.appState->appTheme = *theme;
  scene.harness.show();
  scene.state().selectMouseProfile(scene.profiles[1].id);
  scene.harness.run();
}

TEST(ui_screenshots, ProfileSwitcherAndMenu) {
  ProfilesScene scene;
  showThreeProfiles(scene);
  QWidget* header = scene.switcher()->parentWidget();
  ASSERT_NE(header, nullptr);
  saveScreenshot(*header, "profiles_switcher");

  QMenu* menu = scene.menu();
  menu->popup(scene.switcher()->mapToGlobal(QPoint(0, scene.switcher()->height())));
  scene.harness.run();
  saveScreenshot(*menu, "profiles_menu");
  menu->hide();
}

TEST(ui_screenshots, ManageProfilesSheet) {
  for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
    ProfilesScene scene;
    showThreeProfiles(scene, theme);
    ui::ProfileManagerSheet* sheet = scene.openSheet();
    ASSERT_NE(sheet, nullptr);
    const std::string name = theme == AppTheme::dark ? "dark" : "light";
    saveScreenshot(*sheet, "profiles_sheet_" + name);
    if (theme == AppTheme::light)
      saveScreenshot(*findNamed(*sheet, "profileManager.iconGrid"), "profiles_icon_grid");
    // While the long name is being edited, its end in view.
    auto* field = findNamed<QLineEdit>(*sheet, "profileManager.nameField");
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::MouseFocusReason);
    field->end(false);
    saveScreenshot(*sheet, "profiles_sheet_editing_" + name);
    sheet->reject();
    scene.harness.run();
  }
}

}  // namespace
}  // namespace clikora::testing
