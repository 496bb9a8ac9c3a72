/*
 * Tests how QtStatusItem turns a platform StatusMenu model into a QMenu and keeps the two in step.
 * The fixture builds a ten-entry model holding every entry kind, then calls setMenu before
 * setListener. The tests check how entries map to actions, and that setMenu, insertEntry,
 * removeEntry and updateEntry reuse actions in place. They also cover what a triggered action
 * hands back, the open and close notices the listener gets, the tooltip and icon, which images can
 * be shown, and how deviceRowText builds and shortens the device row.
 */
#include "ui/menubar/qt_status_item.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "ui/menubar/status_icon.hpp"
#include "ui/ui_test_support.hpp"

namespace clikora::testing {
namespace {

using platform::StatusMenuEntry;
using platform::StatusMenuEntryKind;
using platform::StatusMenuImage;

// Sets only kind, title and checked; every other field keeps the StatusMenuEntry default.
StatusMenuEntry entry(StatusMenuEntryKind kind, std::string title = {}, bool checked = false) {
  StatusMenuEntry made;
  made.kind = kind;
  made.title = std::move(title);
  made.checked = checked;
  return made;
}

// Records each callback as a word in call order, so a test can compare the whole sequence of
// notices at once.
struct Listener final : platform::StatusItemListener {
  void statusMenuWillOpen() override { notices.emplace_back("open"); }
  void statusMenuDidClose() override { notices.emplace_back("close"); }
  void statusItemActivated() override { notices.emplace_back("activated"); }
  std::vector<std::string> notices;
};

// A menu shaped like the status menu, with every kind of entry.
class QtStatusItemTest : public ::testing::Test {
 protected:
  // Only Games, Smooth Scroll and Quit get actions; each appends to picks, so tests can check both
  // the order of calls and the bool handed back.
  void SetUp() override {
    StatusMenuEntry row = entry(StatusMenuEntryKind::deviceRow);
    row.tag = 7301;
    row.representedID = "mouse-1";
    // The model marks the row disabled, yet the first test expects its action to be enabled.
    row.enabled = false;
    // By the row-text test below, these flags show the name, the percentage, the DPI and the Hz of
    // a connected device.
    row.device = {"Pro", 57, 1600, 1000, true, true, true, true, true};
    StatusMenuEntry profiles = entry(StatusMenuEntryKind::submenu, "Profile");
    profiles.image = StatusMenuImage{StatusMenuImage::Source::resource, "brand_logitech"};
    StatusMenuEntry home = entry(StatusMenuEntryKind::command, "Home & Office", true);
    home.image = StatusMenuImage{StatusMenuImage::Source::symbol, "computermouse"};
    StatusMenuEntry games = entry(StatusMenuEntryKind::command, "Games");
    games.action = [this](bool requested) {
      picks.push_back("Games " + std::to_string(requested));
    };
    profiles.children = {home, games};
    StatusMenuEntry smooth = entry(StatusMenuEntryKind::toggle, "Smooth Scroll", true);
    smooth.action = [this](bool requested) {
      picks.push_back("Smooth " + std::to_string(requested));
    };
    StatusMenuEntry settings = entry(StatusMenuEntryKind::command, "Open Settings...");
    // Both shortcuts are set, but the first test expects every action's shortcut to stay empty.
    settings.shortcut = platform::KeyboardShortcut{','};
    StatusMenuEntry quit = entry(StatusMenuEntryKind::command, "Quit");
    quit.shortcut = platform::KeyboardShortcut{'q'};
    quit.action = [this](bool) { picks.emplace_back("Quit"); };
    // This separator sits at index 1; the insert/remove test takes it out with its third
    // removeEntry(0).
    StatusMenuEntry tagged = entry(StatusMenuEntryKind::separator);
    tagged.tag = 7302;
    model.entries = {row,
                     tagged,
                     profiles,
                     entry(StatusMenuEntryKind::separator),
                     smooth,
                     entry(StatusMenuEntryKind::toggle, "Zoom with Wheel"),
                     entry(StatusMenuEntryKind::separator),
                     settings,
                     entry(StatusMenuEntryKind::separator),
                     quit};
    item.setMenu(model);
    item.setListener(listener);
  }

  // Re-read on every call, because setMenu, insertEntry and removeEntry change the list.
  [[nodiscard]] QList<QAction*> actions() { return item.qmenu()->actions(); }

  platform::StatusMenu model;
  ui::QtStatusItem item;
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::vector<std::string> picks;
};

// Separators are written as "-" so the whole menu compares as one list of ten strings.
TEST_F(QtStatusItemTest, TheModelBecomesAMenuWithTheSameEntries) {
  ASSERT_NE(item.qmenu(), nullptr);
  EXPECT_EQ(item.trayIcon(), nullptr) << "no tray host runs here, so Qt is not asked for a tray";
  const QList<QAction*> shown = actions();
  ASSERT_EQ(shown.size(), 10);
  QStringList texts;
  for (QAction* action : shown)
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  // Row text is the name, an em dash, then the readings joined by middle dots.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Pro \u2014 57% \u00B7 1600 DPI \u00B7 1000 Hz"),
                                "-", "Profile", "-", "Smooth Scroll", "Zoom with Wheel", "-",
                                "Open Settings...", "-", "Quit"}));
  EXPECT_TRUE(shown[0]->isEnabled()) << "a device row reads as plainly as the rest";
  EXPECT_TRUE(shown[4]->isCheckable());
  EXPECT_TRUE(shown[4]->isChecked());
  EXPECT_TRUE(shown[5]->isCheckable());
  EXPECT_FALSE(shown[5]->isChecked());
  for (QAction* action : shown)
    EXPECT_TRUE(action->shortcut().isEmpty()) << "shortcuts work only inside the window";
  EXPECT_FALSE(shown[9]->isCheckable());

  QMenu* profiles = shown[2]->menu<QMenu*>();
  ASSERT_NE(profiles, nullptr);
  EXPECT_FALSE(shown[2]->icon().isNull());
  ASSERT_EQ(profiles->actions().size(), 2);
  // The ampersand is doubled so Qt shows it literally instead of treating it as a mnemonic marker.
  EXPECT_EQ(profiles->actions()[0]->text(), QStringLiteral("Home && Office"));  // no mnemonic
  EXPECT_TRUE(profiles->actions()[0]->isChecked());
  EXPECT_FALSE(profiles->actions()[0]->icon().isNull());
  EXPECT_FALSE(profiles->actions()[1]->isChecked());
  // The profiles are one exclusive group of choices.
  for (QAction* choice : profiles->actions()) {
    EXPECT_TRUE(choice->isCheckable());
    ASSERT_NE(choice->actionGroup(), nullptr);
    EXPECT_EQ(choice->actionGroup(), profiles->actions()[0]->actionGroup());
    EXPECT_TRUE(choice->actionGroup()->isExclusive());
  }
}

TEST_F(QtStatusItemTest, ANewMenuKeepsTheMenuAndTheActionsOfEntriesThatStay) {
  QMenu* menu = item.qmenu();
  const QList<QAction*> before = actions();
  QAction* games = before[2]->menu<QMenu*>()->actions()[1];
  // Index 2 is the Profile submenu, whose child 1 is Games; index 4 is Smooth Scroll.
  platform::StatusMenu next = model;
  next.entries[2].children[1].title = "Games 2";
  next.entries[4].checked = false;
  next.entries.push_back(entry(StatusMenuEntryKind::command, "Extra"));
  item.setMenu(next);
  EXPECT_EQ(item.qmenu(), menu);
  const QList<QAction*> after = actions();
  ASSERT_EQ(after.size(), 11);
  // The first ten actions are compared as pointers, so equality means the same QAction objects,
  // updated in place.
  EXPECT_EQ(after.mid(0, 10), before) << "every entry that stays keeps its action";
  EXPECT_EQ(before[2]->menu<QMenu*>()->actions()[1], games);
  EXPECT_EQ(games->text(), QStringLiteral("Games 2"));
  EXPECT_FALSE(before[4]->isChecked());
  EXPECT_EQ(after[10]->text(), QStringLiteral("Extra"));

  // Without the device rows, each place whose kind changes gets a new action.
  next.entries.erase(next.entries.begin(), next.entries.begin() + 2);
  item.setMenu(next);
  ASSERT_EQ(actions().size(), 9);
  // menu() returns the model as last stored, so it must track the erase as well.
  EXPECT_EQ(item.menu().entries.size(), 9U);
  EXPECT_NE(actions()[0]->menu<QMenu*>(), nullptr);
  EXPECT_EQ(actions()[0]->text(), QStringLiteral("Profile"));
  EXPECT_EQ(actions()[2]->text(), QStringLiteral("Smooth Scroll"));
  EXPECT_EQ(actions()[8]->text(), QStringLiteral("Extra"));
  EXPECT_EQ(item.qmenu(), menu);
}

// A trigger hands the action the opposite of the model's check: Smooth Scroll is checked, so it
// receives false, printed as "Smooth 0".
TEST_F(QtStatusItemTest, PickingHandsBackTheOppositeAndTheModelKeepsTheCheck) {
  QAction* smooth = actions()[4];
  smooth->trigger();
  EXPECT_EQ(picks, std::vector<std::string>{"Smooth 0"});
  EXPECT_TRUE(smooth->isChecked()) << "only the model changes the check mark";

  StatusMenuEntry off = item.menu().entries[4];
  off.checked = false;
  // updateEntry keeps the same QAction and only changes its check, so the next trigger hands back
  // true ("Smooth 1"); Games is unchecked and gets true; Quit ignores its argument.
  item.updateEntry(4, off);
  EXPECT_EQ(actions()[4], smooth) << "updated in place";
  EXPECT_FALSE(smooth->isChecked());
  smooth->trigger();
  actions()[2]->menu<QMenu*>()->actions()[1]->trigger();
  actions()[9]->trigger();
  EXPECT_EQ(picks, (std::vector<std::string>{"Smooth 0", "Smooth 1", "Games 1", "Quit"}));
}

// The copied row, marked disconnected, is inserted at index 1, giving 11 actions.
TEST_F(QtStatusItemTest, RowsAreInsertedRemovedAndReplacedInPlace) {
  QAction* profile = actions()[2];
  StatusMenuEntry row = item.menu().entries[0];
  row.device.isConnected = false;
  row.representedID = "mouse-2";
  item.insertEntry(1, row);
  ASSERT_EQ(actions().size(), 11);
  // A disconnected row shows only the name and "Disconnected", with no readings.
  EXPECT_EQ(actions()[1]->text(), QStringLiteral("Pro \u2014 Disconnected"));
  EXPECT_EQ(item.menu().entries[1].representedID, "mouse-2");

  // The three removals take out the original row, the inserted row and the tagged separator: 11 -
  // 3 = 8, and the Profile action moves to index 0 as the same object.
  item.removeEntry(0);
  item.removeEntry(0);
  item.removeEntry(0);  // the tagged separator
  EXPECT_EQ(actions().size(), 8);
  EXPECT_EQ(actions()[0], profile);
  EXPECT_EQ(item.menu().entries.size(), 8U);

  // Index 1 is now the separator that followed Profile; replacing it with a command changes its
  // text and leaves the count at 8.
  item.updateEntry(1, entry(StatusMenuEntryKind::command, "Was a separator"));
  EXPECT_EQ(actions()[1]->text(), QStringLiteral("Was a separator"));
  EXPECT_EQ(actions().size(), 8);
  // An index past the end appends (9 actions), and removing at such an index changes nothing.
  item.insertEntry(99, entry(StatusMenuEntryKind::command, "Last"));
  EXPECT_EQ(actions().back()->text(), QStringLiteral("Last"));
  item.removeEntry(99);  // nothing there
  EXPECT_EQ(actions().size(), 9);
}

// popup and hide only take effect once events are processed, so each is followed by processEvents.
TEST_F(QtStatusItemTest, OpeningAndClosingTheMenuAreNoticed) {
  QMenu* menu = item.qmenu();
  menu->popup(QPoint(10, 10));
  processEvents();
  menu->hide();
  processEvents();
  EXPECT_EQ(listener->notices, (std::vector<std::string>{"open", "close"}));

  // A hovered entry and an opened submenu count as the menu being open still.
  menu->popup(QPoint(10, 10));
  processEvents();
  // The hover and the submenu's aboutToShow each add another "open" while the menu is already
  // open; the single hide still gives one "close".
  Q_EMIT menu->hovered(actions()[4]);
  QMenu* profiles = actions()[2]->menu<QMenu*>();
  Q_EMIT profiles->aboutToShow();
  menu->hide();
  processEvents();
  EXPECT_EQ(listener->notices,
            (std::vector<std::string>{"open", "close", "open", "open", "open", "close"}));
}

// An empty title leaves the tooltip as set; a non-empty title is appended on a new line.
TEST_F(QtStatusItemTest, TheTitleGoesIntoTheToolTipAndTheIconShowsTheState) {
  item.setToolTip("Clikora");
  item.setTitle("");
  EXPECT_EQ(item.toolTipText(), QStringLiteral("Clikora"));
  item.setTitle("Pro \u00B7 57%");
  EXPECT_EQ(item.toolTipText(), QStringLiteral("Clikora\nPro \u00B7 57%"));

  // 36 pixels across at an 18-unit logical size means the image carries a device pixel ratio of 2.
  const QImage active = ui::StatusIconPainter::image(true, Qt::black);
  const QImage inactive = ui::StatusIconPainter::image(false, Qt::black);
  EXPECT_EQ(active.size(), QSize(36, 36));
  EXPECT_EQ(active.deviceIndependentSize(), QSizeF(18, 18));
  EXPECT_TRUE(hasSeveralColors(active));
  EXPECT_NE(active, inactive);
  item.setIcon(platform::StatusIcon{true});
  EXPECT_FALSE(item.currentIcon().isNull());
}

// Both symbol names and resource names are checked for a known and an unknown value.
TEST(QtStatusItemImages, KnowsTheSymbolsAndProfileImagesItCanDraw) {
  ui::QtStatusItem item;
  EXPECT_TRUE(item.canShowImage({StatusMenuImage::Source::symbol, "computermouse"}));
  EXPECT_FALSE(item.canShowImage({StatusMenuImage::Source::symbol, "no.such.symbol"}));
  EXPECT_TRUE(item.canShowImage({StatusMenuImage::Source::resource, "brand_logitech"}));
  EXPECT_FALSE(item.canShowImage({StatusMenuImage::Source::resource, "brand_nobody"}));
}

// By these expectations, the four flags after the numbers choose the name, the percentage, the DPI
// and the Hz, and the last marks the device connected. A disconnected device with its name hidden
// reads just "Disconnected".
TEST(QtStatusItemRows, ReadTheNameThenTheFactsOrDisconnected) {
  struct Case {
    platform::StatusMenuDeviceReadout readout;
    QString text;
  };
  const Case cases[] = {
      {{"Pro", 57, 1600, 1000, true, true, true, true, true},
       QStringLiteral("Pro \u2014 57% \u00B7 1600 DPI \u00B7 1000 Hz")},
      {{"Pro", 57, 1600, 1000, false, true, false, false, true}, QStringLiteral("57%")},
      {{"Pro", 57, 1600, 1000, true, false, false, false, true}, QStringLiteral("Pro")},
      {{"Pro", {}, {}, {}, false, true, true, true, false}, QStringLiteral("Disconnected")},
  };
  const QFont font = QApplication::font();
  for (const Case& c : cases) EXPECT_EQ(ui::QtStatusItem::deviceRowText(c.readout, font), c.text);
}

// The read-outs are never cut; the name gives way first, cut in its middle, and
// keeps the row within its bound where the read-outs leave room for a name.
TEST(QtStatusItemRows, CutTheNameInItsMiddleAndKeepEveryReadOutWhole) {
  using Readout = platform::StatusMenuDeviceReadout;
  const std::string longName = "Wireless Gaming Mouse With A Very Long Name Indeed Pro";
  struct Case {
    const char* what;
    Readout readout;
    bool nameCut;
  };
  // Cases given with only four values rely on the readout's default flags. The last case hides the
  // name, so its text must equal the summary.
  const Case cases[] = {
      {"a short name and two facts not reported",
       {"Razer DeathAdder V2", {}, 1600, {}, true, true, true, true, true},
       true},
      {"a long name and short read-outs", {longName, 57, 1600, 1000}, true},
      {"a long name and no fact reported", {longName, {}, {}, {}}, true},
      {"a long name alone", {longName, 57, 1600, 1000, true, false, false, false}, true},
      {"a short name and short read-outs", {"Pro", 57, 1600, 1000}, false},
      {"a long name, disconnected", {longName, {}, {}, {}, true, true, true, true, false}, true},
      {"no name and no fact reported",
       {longName, {}, {}, {}, false, true, true, true, true},
       false},
  };
  const QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  const QString dash = QStringLiteral(" \u2014 ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = ui::QtStatusItem::deviceRowText(c.readout, font);
    // The summary is the readings part alone; when the name is shown, the row must be the name,
    // the dash and this summary.
    const QString summary = QString::fromStdString(platform::deviceReadoutSummary(c.readout));
    const QString name = QString::fromStdString(c.readout.name);
    if (!c.readout.showsName) {
      EXPECT_EQ(text.toStdString(), summary.toStdString());
      continue;
    }
    // With an empty summary the whole text is the name; otherwise the name is everything before
    // the first dash separator.
    const QString shownName = summary.isEmpty() ? text : text.section(dash, 0, 0);
    if (!summary.isEmpty()) {
      EXPECT_EQ(text.toStdString(), (shownName + dash + summary).toStdString());
    }
    // Holds in every case, whether or not the name had to be shortened.
    EXPECT_LE(metrics.horizontalAdvance(shownName), ui::QtStatusItem::deviceNameWidth);
    if (!c.nameCut) {
      EXPECT_EQ(shownName.toStdString(), c.readout.name);
      continue;
    }
    // Cut in the middle: the name's start and end both show.
    ASSERT_TRUE(shownName.contains(QChar(0x2026))) << shownName.toStdString();
    // The piece before the ellipsis must be the name's start and the piece after it the name's
    // end, so only its middle was dropped.
    EXPECT_TRUE(name.startsWith(shownName.section(QChar(0x2026), 0, 0)));
    EXPECT_TRUE(name.endsWith(shownName.section(QChar(0x2026), 1)));
    // An ellipsis at either end would mean one side of the name was lost completely.
    EXPECT_FALSE(shownName.startsWith(QChar(0x2026)) || shownName.endsWith(QChar(0x2026)));
    // The row keeps within its bound unless the name is down to its least.
    if (metrics.horizontalAdvance(shownName) > ui::QtStatusItem::minimumDeviceNameWidth) {
      EXPECT_LE(metrics.horizontalAdvance(text), ui::QtStatusItem::deviceRowWidth);
    }
  }
}

}  // namespace
}  // namespace clikora::testing
