/*
 * Tests the status menu's device readout summary and the simulated status item. The summary is
 * checked against a table of readouts. The item test builds a menu with a toggle and a submenu
 * holding an unchecked copy of it. It checks that in-place edits keep each entry's identity, that
 * bad insert and remove indices are clamped or ignored, and that activation follows a path of
 * titles to a toggle. The bar lists an item only while its returned handle is alive.
 */
#include "platform/status_item.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_status_item.hpp"

namespace clikora {
namespace {

using platform::StatusMenuDeviceReadout;

TEST(DeviceReadoutSummary, ReadsTheShownFactsOrDisconnected) {
  struct Case {
    StatusMenuDeviceReadout readout;
    std::string expected;
  };
  // A fact with no value reads as "Not reported" when its flag is on, and a fact whose flag is off
  // is left out. With every fact hidden, the summary is empty rather than "Disconnected". A false
  // final flag gives "Disconnected" in both rows that have one.
  const Case cases[] = {
      {{"Pro", 57, 1600, 1000, true, true, true, true, true}, "57% \u00B7 1600 DPI \u00B7 1000 Hz"},
      {{"Pro", {}, 800, {}, true, true, true, true, true},
       "Battery: Not reported \u00B7 800 DPI \u00B7 Polling rate: Not reported"},
      {{"Pro", 57, {}, 1000, true, true, false, true, true}, "57% \u00B7 1000 Hz"},
      {{"Pro", 57, 1600, 1000, true, false, false, false, true}, ""},
      // Away: whatever the fields say.
      {{"Pro", 57, 1600, 1000, false, true, true, true, false}, "Disconnected"},
      {{"Pro", {}, {}, {}, true, false, false, false, false}, "Disconnected"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::deviceReadoutSummary(c.readout), c.expected);
}

TEST(SimStatusItem, KeepsIdentitiesAcrossInPlaceEditsAndPicksByTitlePath) {
  sim::SimStatusBar bar;
  auto item = bar.makeItem();
  std::vector<bool> picks;
  platform::StatusMenu menu;
  platform::StatusMenuEntry toggle;
  toggle.kind = platform::StatusMenuEntryKind::toggle;
  toggle.title = "Switch";
  toggle.checked = true;
  toggle.action = [&](bool requested) { picks.push_back(requested); };
  platform::StatusMenuEntry submenu;
  submenu.kind = platform::StatusMenuEntryKind::submenu;
  submenu.title = "More";
  // The submenu keeps its own copy of the toggle, then unchecks it, so the two toggles differ only
  // in where they sit and whether they are checked.
  submenu.children.push_back(toggle);
  submenu.children.back().checked = false;
  menu.entries = {toggle, submenu};
  item->setMenu(menu);
  // Identities are captured after setMenu so that later edits can be compared against them.
  const auto identities = item->entryIdentities();

  item->updateEntry(0, toggle);
  EXPECT_EQ(item->entryIdentities(), identities);
  item->insertEntry(99, platform::StatusMenuEntry{});  // clamped to the end
  EXPECT_EQ(item->entryIdentities().size(), 3U);
  // Inserting at the end leaves the submenu's identity at index 1.
  EXPECT_EQ(item->entryIdentities()[1], identities[1]);
  item->removeEntry(7);  // out of range: nothing
  EXPECT_EQ(item->entryIdentities().size(), 3U);

  EXPECT_TRUE(item->activate({"Switch"}));
  EXPECT_TRUE(item->activate({"More", "Switch"}));
  // Activating a submenu itself, or a path that matches no title, reports false and runs no
  // action.
  EXPECT_FALSE(item->activate({"More"}));
  EXPECT_FALSE(item->activate({"Missing"}));
  // Each pick requests the opposite of the entry's checked state: the checked top-level toggle
  // requests false, and the unchecked submenu copy requests true.
  EXPECT_EQ(picks, (std::vector<bool>{false, true}));

  EXPECT_EQ(bar.items().size(), 1U);
  // Dropping the only handle removes the item from the bar.
  item.reset();
  EXPECT_TRUE(bar.items().empty());
}

}  // namespace
}  // namespace clikora
