/*
 * Tests the profile manager sheet over the profiles scene. A name typed in the field is applied to
 * the prepared profile only on Return, on any way of closing the sheet, or when the profile is
 * switched from outside. Adding, deleting or clicking a row changes the active profile and drops
 * an unsubmitted draft. The header elides a long name until it is edited. The icon grid marks and
 * stores the active profile's icon.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "profiles_fixture.hpp"
#include "ui/features/profile_icon_grid.hpp"
#include "ui/widgets/eliding_line_edit.hpp"

namespace clikora::testing {
namespace {

using Sheet = ui::ProfileManagerSheet;

TEST_F(ProfilesTest, ReturnSubmitsTheNameAndKeepsTheSheetOpen) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The cases run in order on the same first profile. A blank entry keeps "Work". Surrounding
  // spaces are trimmed. "Games" belongs to the second profile and becomes "Games 2". Typing "Games
  // 2" again keeps that name, since it is the profile's own.
  const Case cases[] = {
      {"", "Work"},  // a blank entry leaves the name, and the field shows it again
      {"  Office  ", "Office"},
      {"Games", "Games 2"},  // another profile's name
      {"Games 2", "Games 2"},
  };
  showWith({"Work", "Games"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Taken per case because the previous case may have renamed the profile.
    const std::string before = names().front();
    type(sheet, c.typed);
    EXPECT_EQ(names().front(), before);  // typing alone changes nothing
    QTest::keyClick(field(sheet), Qt::Key_Return);
    harness.run();
    EXPECT_EQ(names().front(), c.stored);
    EXPECT_EQ(field(sheet)->text().toStdString(), c.stored);
    EXPECT_TRUE(sheet->isVisible());
  }
  // The second profile is never touched by the renames.
  EXPECT_EQ(names().back(), "Games");
}

TEST_F(ProfilesTest, TheHeaderCutsALongNameWithAnEllipsisWhileItIsNotEdited) {
  const QString longName = QStringLiteral("Evening games with the long wireless mouse");
  showWith({longName.toStdString(), "Work"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  auto* header = findNamed<ui::ElidingLineEdit>(*sheet, "profileManager.nameField");
  // `shownText` is the painted text and `text` the stored one. The cut is at the end, with the
  // name's beginning kept.
  const QString shown = header->shownText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << "the name's beginning is shown";
  EXPECT_EQ(header->text(), longName) << "the field holds the whole name";

  // The sheet's window is activated first so the field can take keyboard focus.
  sheet->activateWindow();
  header->setFocus();
  processEvents();
  ASSERT_TRUE(header->hasFocus());
  EXPECT_EQ(header->shownText(), longName) << "while edited, the whole name is there";
  // The edge the text runs past fades out rather than cutting a glyph.
  // (The line edit scrolls its text to the cursor as it paints.)
  header->end(false);
  header->repaint();
  EXPECT_EQ(header->fadedEdges(), Qt::Edges(Qt::LeftEdge));
  header->home(false);
  header->repaint();
  EXPECT_EQ(header->fadedEdges(), Qt::Edges(Qt::RightEdge));

  // A short name fits the header, so it is neither cut nor faded.
  sheet->selectProfileInManager(profiles[1].id);
  harness.run();
  EXPECT_EQ(header->shownText(), QStringLiteral("Work")) << "a name that fits is not cut";
  EXPECT_EQ(header->fadedEdges(), Qt::Edges());
}

// Each case opens a fresh sheet on the same first profile. Every way of closing applies the draft,
// clears the view's sheet flag and leaves no sheet in the window.
TEST_F(ProfilesTest, EveryWayOfClosingRenames) {
  struct Case {
    const char* how;
    std::function<void(Sheet*)> close;
  };
  const Case cases[] = {
      {"Done", [](Sheet* sheet) { click(findNamed<QPushButton>(*sheet, "profileManager.done")); }},
      {"Return outside the field",
       [](Sheet* sheet) {
         findNamed<QPushButton>(*sheet, "profileManager.done")->setFocus();
         QTest::keyClick(sheet, Qt::Key_Return);
       }},
      {"Escape", [](Sheet* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }},
      {"closing the window", [](Sheet* sheet) { sheet->close(); }},
  };
  showWith({"Work", "Home"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Sheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    type(sheet, QString("Renamed by ") + c.how);
    c.close(sheet);
    harness.run();
    EXPECT_EQ(names().front(), std::string("Renamed by ") + c.how);
    EXPECT_FALSE(harness.view->state().showingProfileManagerSheet);
    EXPECT_TRUE(harness.root().findChildren<Sheet*>().isEmpty());
  }
}

TEST_F(ProfilesTest, AddingSelectsTheNewProfileAndDropsTheDraft) {
  showWith({"Work", "Home"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  // The draft is dropped: "Work" keeps its name when a profile is added.
  type(sheet, "Typed, not submitted");
  click(findNamed<QToolButton>(*sheet, "profileManager.add"));
  harness.run();

  EXPECT_EQ(names(), (std::vector<std::string>{"Work", "Home", "Mouse 3"}));
  EXPECT_EQ(*state().activeMouseProfileID, state().mouseProfiles->back().id);
  // The new profile becomes both the active and the prepared one, with its row selected and its
  // name in the field.
  EXPECT_EQ(sheet->preparedProfileID(), state().mouseProfiles->back().id);
  EXPECT_EQ(selectedRow(sheet), "Mouse 3");
  EXPECT_EQ(field(sheet)->text(), "Mouse 3");
  EXPECT_EQ(findNamed<QToolButton>(*sheet, "profileManager.add")->toolTip(), "Add Profile");
}

TEST_F(ProfilesTest, DeletingActivatesTheRowThatTakesItsPlace) {
  struct Case {
    const char* what;
    std::size_t deleted;
    std::vector<std::string> left;
    std::string nowActive;
  };
  const Case cases[] = {
      {"middle", 1, {"A", "C"}, "C"},
      {"last", 2, {"A", "B"}, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene per case, because the deletion changes the list. Deleting the middle of three
    // activates the next one; deleting the last activates the one before it.
    ProfilesScene scene;
    scene.showWith({"A", "B", "C"});
    scene.state().selectMouseProfile(scene.profiles[c.deleted].id);
    scene.harness.run();
    Sheet* sheet = scene.openSheet();
    ASSERT_NE(sheet, nullptr);
    // The draft is dropped, so no profile takes this typed name.
    scene.type(sheet, "Typed, not submitted");
    click(findNamed<QToolButton>(*sheet, "profileManager.delete"));
    scene.harness.run();

    EXPECT_EQ(scene.names(), c.left);
    EXPECT_EQ(scene.state().activeMouseProfileName(), c.nowActive);
    EXPECT_EQ(scene.selectedRow(sheet).toStdString(), c.nowActive);
    EXPECT_EQ(scene.field(sheet)->text().toStdString(), c.nowActive);
  }
}

TEST_F(ProfilesTest, DeleteIsDisabledWithOneProfileLeft) {
  showWith({"A", "B"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  auto* remove = findNamed<QToolButton>(*sheet, "profileManager.delete");
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(remove->toolTip(), "Delete Profile");
  // The first deletion leaves only "B". Delete then turns disabled and a second click changes
  // nothing.
  click(remove);
  harness.run();
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
  EXPECT_FALSE(remove->isEnabled());
  click(remove);
  harness.run();
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
}

TEST_F(ProfilesTest, SelectingARowActivatesItAndADeselectionIsIgnored) {
  showWith({"Work", "Home"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  type(sheet, "Typed, not submitted");
  QListWidget* rows = list(sheet);
  // Clicking row 1 activates "Home". The draft is dropped, so both names stay as they were.
  click(rows->viewport(), rows->visualItemRect(rows->item(1)).center());
  harness.run();
  EXPECT_EQ(*state().activeMouseProfileID, profiles[1].id);
  EXPECT_EQ(field(sheet)->text(), "Home");
  EXPECT_EQ(names(), (std::vector<std::string>{"Work", "Home"}));

  // Clearing the selection leaves the last row selected and the active profile unchanged.
  rows->clearSelection();
  harness.run();
  EXPECT_EQ(selectedRow(sheet), "Home");
  EXPECT_EQ(*state().activeMouseProfileID, profiles[1].id);
}

TEST_F(ProfilesTest, AnOutsideSwitchRenamesThePreparedProfileThenFollows) {
  showWith({"Work", "Home", "Games"});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  type(sheet, "Office");

  // An outside switch first applies the draft "Office" to the profile the sheet had prepared. The
  // sheet then prepares the newly active one.
  state().selectMouseProfile(profiles[2].id);  // from the status menu, say
  harness.run();
  EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Home", "Games"}));
  EXPECT_EQ(sheet->preparedProfileID(), profiles[2].id);
  EXPECT_EQ(selectedRow(sheet), "Games");
  EXPECT_EQ(field(sheet)->text(), "Games");

  // A prepared profile that is gone takes nothing.
  type(sheet, "Lost");
  // The prepared profile is deleted, so "Lost" is applied to no profile and the sheet moves to
  // "Home".
  state().deleteActiveMouseProfile();
  harness.run();
  EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Home"}));
  EXPECT_EQ(field(sheet)->text(), "Home");
}

TEST_F(ProfilesTest, TheGridMarksAndStoresTheActiveProfilesIcon) {
  // The first profile has no stored icon and the second has "computermouse".
  showWith({"Work", "Home"}, {std::nullopt, std::string("computermouse")});
  Sheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  auto* badge = findNamed<ui::ProfileBadge>(*sheet, "profileManager.badge");
  auto* grid = findNamed<ui::ProfileIconGrid>(*sheet, "profileManager.iconGrid");
  const auto selectedCells = [&] {
    std::vector<std::string> selected;
    for (const ui::ProfileIconCell* cell : grid->cells())
      if (cell->isSelected()) selected.push_back(cell->iconName());
    return selected;
  };
  ASSERT_EQ(grid->cells().size(), 23U);
  // Even without a stored icon, one icon is shown in the badge and marked as the only selected
  // cell.
  EXPECT_EQ(badge->iconName(), "brand_logitech");
  EXPECT_EQ(selectedCells(), std::vector<std::string>{"brand_logitech"});

  // Clicking a cell stores that icon on the active profile and updates the badge and the selection
  // together.
  click(findNamed<ui::ProfileIconCell>(*sheet, "profileManager.icon.brand_razer"));
  harness.run();
  EXPECT_EQ(state().mouseProfiles->front().iconName, "brand_razer");
  EXPECT_EQ(badge->iconName(), "brand_razer");
  EXPECT_EQ(selectedCells(), std::vector<std::string>{"brand_razer"});
  // Only the active profile's icon changes.
  EXPECT_EQ(state().mouseProfiles->back().iconName, "computermouse");
}

}  // namespace
}  // namespace clikora::testing
