#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.hpp"
#include "ui/features/profile_manager_sheet.hpp"
#include "ui/features/profile_switcher.hpp"
#include "ui/root_view_harness.hpp"

namespace clikora::testing {

// The window over stored profiles, with the Features page's switcher and, once
// opened, the Manage Profiles sheet.
struct ProfilesScene {
  // Stores one profile per name (the first active; no icon name unless given)
  // and shows the window.
  void showWith(const std::vector<std::string>& names,
                const std::vector<std::optional<std::string>>& icons = {}) {
    store(names, icons);
    harness.show();
  }

  // Stores the profiles, for models made afterwards.
  void store(const std::vector<std::string>& names,
             const std::vector<std::optional<std::string>>& icons = {}) {
    for (std::size_t index = 0; index < names.size(); ++index) {
      profiles.push_back({Uuid::random(), names[index],
                          index < icons.size() ? icons[index] : std::nullopt,
                          MouseProfileSettings::defaults()});
    }
    SettingsStore::storeMouseProfiles(*harness.defaults, profiles);
    harness.defaults->setString("activeMouseProfileID", profiles.front().id.toString());
  }

  AppState& state() { return *harness.appState; }
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (const MouseProfile& profile : *state().mouseProfiles) result.push_back(profile.name);
    return result;
  }

  ui::ProfileSwitcher* switcher() {
    return findNamed<ui::ProfileSwitcher>(harness.root(), "features.profileSwitcher");
  }
  QMenu* menu() { return findNamed<QMenu>(harness.root(), "features.profileMenu"); }
  // The menu's profile rows, in order.
  std::vector<QAction*> rows() {
    std::vector<QAction*> result;
    for (QAction* action : menu()->actions())
      if (action->objectName().startsWith("features.profileMenu.")) result.push_back(action);
    return result;
  }

  // Chooses "Manage Profiles..." and returns the sheet it opens.
  ui::ProfileManagerSheet* openSheet() {
    for (QAction* action : menu()->actions())
      if (action->objectName() == "features.manageProfiles") action->trigger();
    harness.run();
    ui::ProfileManagerSheet* sheet = nullptr;
    for (auto* candidate : harness.root().findChildren<ui::ProfileManagerSheet*>())
      if (candidate->isVisible()) sheet = candidate;
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }

  QLineEdit* field(ui::ProfileManagerSheet* sheet) {
    return findNamed<QLineEdit>(*sheet, "profileManager.nameField");
  }
  QListWidget* list(ui::ProfileManagerSheet* sheet) {
    return findNamed<QListWidget>(*sheet, "profileManager.list");
  }
  // The text of the list's selected row; empty when none is selected.
  QString selectedRow(ui::ProfileManagerSheet* sheet) {
    const auto selected = list(sheet)->selectedItems();
    return selected.size() == 1 ? selected.front()->text() : QString();
  }

  // Replaces the field's text as a user would.
  void type(ui::ProfileManagerSheet* sheet, const QString& text) {
    QLineEdit* edit = field(sheet);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    harness.run();
  }

  RootViewHarness harness;
  std::vector<MouseProfile> profiles;
};

class ProfilesTest : public ::testing::Test, public ProfilesScene {};

}  // namespace clikora::testing
