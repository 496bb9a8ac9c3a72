// The Add Mouse and Rename Mouse sheets over the real device manager and
// simulated mice.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "devices_page_fixture.hpp"
#include "ui/devices/add_mouse_sheet.hpp"
#include "ui/devices/device_card_header.hpp"
#include "ui/devices/rename_mouse_sheet.hpp"
#include "ui/devices/themed_symbol.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::testing {
namespace {

// One row expectation: whether the mouse is already managed, its connection state, and the status
// text, symbol and choosability the row must show.
struct RowCase {
  bool added;
  std::optional<bool> connected;
  const char* text;
  const char* symbol;
  bool choosable;
};

// An unknown connection counts as present for a mouse not yet added. "Checking…" appears only for
// an added mouse. An added mouse, or any mouse known to be away, can never be chosen.
TEST(AddMouseRowStatus, OnlyAMouseNeitherAddedNorAwayCanBeChosen) {
  MouseDevice device;
  device.connectionType = MouseConnectionType::bluetooth;
  for (const RowCase c : {RowCase{false, true, "Bluetooth", "wave.3.right", true},
                          RowCase{false, std::nullopt, "Bluetooth", "wave.3.right", true},
                          RowCase{false, false, "Disconnected", "xmark.circle", false},
                          RowCase{true, true, "Added", "checkmark.circle.fill", false},
                          RowCase{true, std::nullopt, "Checking\u2026", "ellipsis.circle", false},
                          RowCase{true, false, "Disconnected", "xmark.circle", false}}) {
    SCOPED_TRACE(std::string(c.text) + (c.added ? " added" : ""));
    device.isConnected = c.connected;
    const ui::AddMouseRowStatus status = ui::addMouseRowStatus(device, c.added);
    EXPECT_EQ(status.text.toStdString(), c.text);
    EXPECT_EQ(status.symbol, c.symbol);
    EXPECT_EQ(status.choosable, c.choosable);
  }
}

// Gamma alone carries a model name, "Gamma Pro"; the rename tests rely on the difference between
// it and the product name "Gamma".
const TestMouse kAlpha{"Alpha", 0x0A01, answering({}), std::nullopt};
const TestMouse kBeta{"Beta", 0x0B01, answering({}), std::nullopt};
const TestMouse kGamma{"Gamma", 0x0C01, answering({}), std::string("Gamma Pro")};

class AddMouseSheet : public DevicesPageTest {
 protected:
  // Clicks the page's Add button, found by object name in the page's window, then returns the
  // sheet or nullptr.
  ui::AddMouseSheet* open() {
    click(findNamed(*page().window(), "devices.add"));
    harness.run();
    return sheet();
  }
  // Returns nullptr once the sheet has closed, which is how the tests detect closing.
  ui::AddMouseSheet* sheet() const { return harness.root().findChild<ui::AddMouseSheet*>(); }
  std::optional<std::string> pending() const { return harness.view->state().pendingDeviceID; }
  // Each row reads as "product / status", with " (disabled)" added when its list item lacks
  // Qt::ItemIsEnabled.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    QListWidget* list = sheet()->list();
    for (int row = 0; row < list->count(); ++row) {
      QWidget* shown = list->itemWidget(list->item(row));
      names.push_back(shown->findChild<QLabel*>("product")->text().toStdString() + " / " +
                      shown->findChild<QLabel*>("status")->text().toStdString() +
                      (list->item(row)->flags() & Qt::ItemIsEnabled ? "" : " (disabled)"));
    }
    return names;
  }
  // Sends Return to the sheet itself rather than to any one button.
  void pressReturn() {
    QTest::keyClick(sheet(), Qt::Key_Return);
    harness.run();
  }
};

// Alpha is already managed, so it is listed disabled and Beta becomes the pending choice. Cancel
// is neither default nor auto-default, so Return goes to Add, which adds Beta, closes the sheet
// and selects it on the page.
TEST_F(AddMouseSheet, ListsEveryMouseAndPreselectsTheFirstThatCanBeAdded) {
  declare(kAlpha);
  declare(kBeta);
  plug(kAlpha);
  plug(kBeta);
  showDevicesPage();
  add("Alpha");
  // Beta gets a custom display name so the test can check that the list ignores it.
  harness.devices->setDisplayName("My Beta", idOf("Beta"));
  ui::AddMouseSheet* shown = open();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(harness.view->state().showingAddDeviceSheet);
  EXPECT_EQ(shown->size(), QSize(540, 420));
  EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha / Added (disabled)", "Beta / USB"}))
      << "listed by the name the system reports";
  EXPECT_EQ(pending(), idOf("Beta"));
  EXPECT_TRUE(shown->addButton()->isEnabled());
  EXPECT_FALSE(shown->cancelButton()->isDefault());
  EXPECT_FALSE(shown->cancelButton()->autoDefault()) << "Cancel has no key";

  pressReturn();
  EXPECT_EQ(sheet(), nullptr) << "Return adds while Add is enabled";
  EXPECT_FALSE(harness.view->state().showingAddDeviceSheet);
  EXPECT_TRUE(harness.devices->managedDeviceIDs->contains(idOf("Beta")));
  EXPECT_EQ(harness.view->selectedDeviceID(), idOf("Beta"));
  EXPECT_EQ(card()->deviceID(), idOf("Beta")) << "the page shows the added mouse";
}

// The selected row draws its symbol and its three labels in the highlight's text colour, and
// unselected rows use the accent and their normal roles. Clicking the second row moves both the
// choice and the drawing.
TEST_F(AddMouseSheet, TheSelectedRowIsDrawnInTheHighlightsTextColour) {
  declare(kAlpha);
  declare(kBeta);
  plug(kAlpha);
  plug(kBeta);
  showDevicesPage();
  ui::AddMouseSheet* shown = open();
  ASSERT_NE(shown, nullptr);
  QListWidget* list = shown->list();
  const auto expectDrawnAs = [list](int index, bool selected) {
    SCOPED_TRACE(::testing::Message() << "row " << index << (selected ? " selected" : ""));
    QWidget* row = list->itemWidget(list->item(index));
    const QPalette& palette = row->palette();
    const QColor symbol = row->findChild<ui::ThemedSymbol*>("icon")->color();
    EXPECT_EQ(symbol,
              selected ? palette.color(QPalette::HighlightedText) : ui::accentColor(palette));
    // The accent is the highlight's own colour: on the highlight it would vanish.
    if (selected) {
      EXPECT_NE(symbol, list->palette().color(QPalette::Highlight));
    }
    for (const char* label : {"product", "manufacturer", "status"}) {
      SCOPED_TRACE(label);
      const QPalette::ColorRole role = row->findChild<QLabel*>(label)->foregroundRole();
      EXPECT_EQ(role == QPalette::HighlightedText, selected);
    }
  };
  expectDrawnAs(0, true);  // the first mouse that can be added is chosen
  expectDrawnAs(1, false);

  // Clicks the centre of the second item's rectangle in the viewport, where a user's click would
  // land.
  click(list->viewport(), list->visualItemRect(list->item(1)).center());
  harness.run();
  EXPECT_EQ(pending(), idOf("Beta"));
  expectDrawnAs(0, false);
  expectDrawnAs(1, true);
}

// Only an already-added mouse is present, so nothing is pending. Return is ignored while Add is
// disabled, and Cancel closes the sheet.
TEST_F(AddMouseSheet, AddIsDisabledWithoutAChoiceAndReturnThenDoesNothing) {
  declare(kAlpha);
  plug(kAlpha);
  showDevicesPage();
  add("Alpha");
  ui::AddMouseSheet* shown = open();
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_FALSE(shown->addButton()->isEnabled());
  pressReturn();
  EXPECT_EQ(sheet(), shown) << "the sheet stays open";
  click(shown->cancelButton());
  harness.run();
  EXPECT_EQ(sheet(), nullptr);
}

// Hot-plugging updates the list but never moves the pending choice, so a choice that has gone
// leaves Add disabled. Refresh moves a gone choice to the first addable mouse and keeps a choice
// that is still addable.
TEST_F(AddMouseSheet, AChoiceThatVanishesDisablesAddUntilRefreshMovesIt) {
  declare(kAlpha);
  declare(kBeta);
  declare(kGamma);
  plug(kAlpha);
  // plug returns a handle to the simulated device, used later to unplug Beta.
  auto beta = plug(kBeta);
  showDevicesPage();
  ui::AddMouseSheet* shown = open();
  // Selecting the item directly stands for the user's pick and updates the pending choice.
  shown->list()->item(1)->setSelected(true);  // the user picks Beta
  harness.run();
  const std::string betaID = idOf("Beta");
  ASSERT_EQ(pending(), betaID);

  harness.hid.disconnect(beta);
  plug(kGamma);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Alpha / USB", "Gamma / USB"}))
      << "the list follows hot-plugging";
  EXPECT_EQ(pending(), betaID) << "hot-plugging leaves the choice alone";
  EXPECT_FALSE(shown->addButton()->isEnabled());
  click(shown->addButton());
  harness.run();
  EXPECT_EQ(sheet(), shown);
  EXPECT_FALSE(harness.devices->managedDeviceIDs->contains(betaID));

  click(shown->refreshButton());
  harness.run();
  EXPECT_EQ(pending(), idOf("Alpha")) << "a gone choice moves to the first that can be added";
  EXPECT_TRUE(shown->addButton()->isEnabled());

  shown->list()->item(1)->setSelected(true);
  harness.run();
  click(shown->refreshButton());
  harness.run();
  EXPECT_EQ(pending(), idOf("Gamma")) << "a choice that can still be added stays";
}

class RenameMouseSheet : public DevicesPageTest {
 protected:
  // Opens the sheet through the card's Rename action, found by object name.
  ui::RenameMouseSheet* open() {
    auto* menu = findNamed<QAction>(*card(), "devices.card.rename");
    menu->trigger();
    harness.run();
    return sheet();
  }
  ui::RenameMouseSheet* sheet() const { return harness.root().findChild<ui::RenameMouseSheet*>(); }
  // Clears the field with select-all and Backspace, then types each character as a key press.
  void type(const QString& text) {
    QLineEdit* field = sheet()->nameField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    harness.run();
  }
  // Puts the text into the field as pasting it does, control characters and all.
  void paste(const QString& text) {
    // The text goes through the clipboard and Ctrl+V with everything selected, so the paste
    // replaces the field's whole content, unlike typing.
    QLineEdit* field = sheet()->nameField();
    QGuiApplication::clipboard()->setText(text);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    harness.run();
  }
  std::string shownName() const { return card()->header()->nameLabel()->text().toStdString(); }
  // The name the device manager gives the mouse.
  std::string storedName() const {
    // Searches the listed devices for Gamma's id; if Gamma is not listed, the result is an empty
    // string.
    for (const auto& device : harness.devices->connectedDevices.get())
      if (device.id == idOf("Gamma")) return harness.devices->displayName(device);
    return {};
  }
};

// The field opens on the model name. Blank text disables Save, and Return then leaves the sheet
// open. Surrounding spaces and tabs are trimmed on save. Saving the product name clears the custom
// name, so the model name shows again.
TEST_F(RenameMouseSheet, SavesTheTrimmedNameAndRefusesABlankOne) {
  declare(kGamma);
  plug(kGamma);
  showDevicesPage();
  add("Gamma");
  ui::RenameMouseSheet* shown = open();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width(), 400);
  EXPECT_EQ(shown->nameField()->text().toStdString(), "Gamma Pro") << "the model name";
  EXPECT_TRUE(harness.view->state().deviceNameFieldFocused);

  // Both the empty string and whitespace alone count as blank.
  for (const QString& blank : {QString(), QStringLiteral("   ")}) {
    type(blank);
    EXPECT_FALSE(shown->saveButton()->isEnabled());
    QTest::keyClick(shown->nameField(), Qt::Key_Return);
    harness.run();
    EXPECT_EQ(sheet(), shown) << "nothing is saved";
  }

  type(QStringLiteral("  Desk mouse\t "));
  EXPECT_TRUE(shown->saveButton()->isEnabled());
  QTest::keyClick(shown->nameField(), Qt::Key_Return);
  harness.run();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(shownName(), "Desk mouse");

  open();
  type(QStringLiteral("Gamma"));  // the product name
  click(sheet()->saveButton());
  harness.run();
  EXPECT_EQ(shownName(), "Gamma Pro") << "the custom name is gone: the model name shows";
}

// Whitespace, control characters and the Unicode line and paragraph separators count as blank. A
// run of controls inside a name becomes a single space, and long text is cut to 64 characters.
TEST_F(RenameMouseSheet, SaveIsOfferedExactlyWhenTheTextMakesAName) {
  struct Case {
    const char* what;
    QString text;
    bool saves;
    std::string stored;
  };
  // The refused texts first: each leaves the sheet open.
  const Case cases[] = {
      {"empty", QString(), false, {}},
      {"spaces", QStringLiteral("   "), false, {}},
      {"control characters", QString::fromUtf8("\t\x01\x1b\x7f"), false, {}},
      {"line breaks", QString::fromUtf8("\n\r\n\u2028\u2029\u0085 "), false, {}},
      {"controls inside a name", QString::fromUtf8(" Desk\x01\x02mouse\n"), true, "Desk mouse"},
      {"100 letters", QString(100, QLatin1Char('x')), true, std::string(64, 'x')},
  };
  declare(kGamma);
  plug(kGamma);
  showDevicesPage();
  add("Gamma");
  // The refused cases leave the same sheet open, so a new sheet is opened only after a case that
  // saved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (sheet() == nullptr) open();
    ui::RenameMouseSheet* shown = sheet();
    ASSERT_NE(shown, nullptr);
    paste(c.text);
    EXPECT_EQ(shown->saveButton()->isEnabled(), c.saves);
    QTest::keyClick(shown->nameField(), Qt::Key_Return);
    harness.run();
    if (c.saves) {
      EXPECT_EQ(sheet(), nullptr);
      EXPECT_EQ(storedName(), c.stored);
    } else {
      EXPECT_EQ(sheet(), shown) << "nothing is saved";
      EXPECT_EQ(storedName(), "Gamma Pro");
    }
  }
}

// Escape closes without saving. The card keeps Alpha's name, and reopening starts from that name
// rather than from the abandoned text.
TEST_F(RenameMouseSheet, EscapeDiscardsTheText) {
  declare(kAlpha);
  plug(kAlpha);
  showDevicesPage();
  add("Alpha");
  open();
  type(QStringLiteral("Abandoned"));
  QTest::keyClick(sheet(), Qt::Key_Escape);
  harness.run();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(shownName(), "Alpha");
  EXPECT_EQ(open()->nameField()->text().toStdString(), "Alpha");
}

// The sheet keeps the identity of the mouse it was opened for, so saving still renames that mouse
// after it has been unplugged.
TEST_F(RenameMouseSheet, AMouseThatLeavesWhileOpenIsStillRenamedUnderItsIdentity) {
  declare(kGamma);
  auto gamma = plug(kGamma);
  showDevicesPage();
  add("Gamma");
  open();
  type(QStringLiteral("Gamma"));
  // The mouse leaves after the name is typed and before Save is clicked.
  harness.hid.disconnect(gamma);
  harness.run();
  click(sheet()->saveButton());
  harness.run();
  EXPECT_EQ(sheet(), nullptr);
  plug(kGamma);
  // With no listed mouse to compare with, the product name is kept as a name.
  EXPECT_EQ(shownName(), "Gamma");
}

}  // namespace
}  // namespace clikora::testing
