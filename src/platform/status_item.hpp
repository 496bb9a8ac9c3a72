#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.hpp"

namespace clikora::platform {

// The program's icon in the system's status area: on while the input features run.
struct StatusIcon {
  bool active = false;
  bool operator==(const StatusIcon&) const = default;
};

// An image a menu entry shows: one of the application's own images (the profile
// icons whose names begin "brand_") or a named symbol.
struct StatusMenuImage {
  enum class Source { resource, symbol };
  Source source = Source::symbol;
  std::string name;
  bool operator==(const StatusMenuImage&) const = default;
};

// The live facts of one mouse as its menu row shows them.
struct StatusMenuDeviceReadout {
  std::string name;
  std::optional<std::int64_t> batteryPercent;
  std::optional<std::int64_t> dpi;
  std::optional<std::int64_t> pollingRateHz;
  bool showsName = true;
  bool showsBattery = true;
  bool showsDPI = true;
  bool showsPollingRate = true;
  // False only when the mouse reports that it is away.
  bool isConnected = true;
  bool operator==(const StatusMenuDeviceReadout&) const = default;
};

// The read-outs of a row as one line of text, for hosts that show only text:
// "57% · 1600 DPI · 1000 Hz", or "Disconnected". A missing value reads "Not
// reported" after the name of the fact. Empty when every read-out is hidden.
std::string deviceReadoutSummary(const StatusMenuDeviceReadout& readout);

enum class StatusMenuEntryKind { deviceRow, separator, submenu, toggle, command };

// One entry of the status menu. Which fields matter depends on the kind: a device
// row shows `device`; a toggle shows `title` with a check mark when `checked`; a
// submenu shows `title` and `image` and opens `children`; a command shows
// `title`, `image`, the check mark and `shortcut`.
struct StatusMenuEntry {
  // Called when the user picks the entry, with the opposite of `checked`: the
  // state a toggle asks for (commands may ignore it).
  using Action = std::function<void(bool requestedState)>;

  StatusMenuEntryKind kind = StatusMenuEntryKind::command;
  std::string title;
  int tag = 0;
  std::optional<std::string> representedID;
  bool checked = false;
  bool enabled = true;
  std::optional<KeyboardShortcut> shortcut;
  std::optional<StatusMenuImage> image;
  std::vector<StatusMenuEntry> children;
  Action action;
  StatusMenuDeviceReadout device;
};

// A whole status menu, top to bottom.
struct StatusMenu {
  std::vector<StatusMenuEntry> entries;
};

// Hears when the status item's current menu opens and closes, and when the user
// activates the item (a click) where the item cannot open its menu itself. Some
// hosts send an open notice more than once, or never a close notice. Main thread only.
class StatusItemListener {
 public:
  virtual ~StatusItemListener() = default;
  virtual void statusMenuWillOpen() = 0;
  virtual void statusMenuDidClose() = 0;
  virtual void statusItemActivated() = 0;
};

// The program's item in the system's status area: an icon, a text beside it, a
// tool tip and a menu. setMenu() may be called at any time, also while the menu
// is open: the shown menu is brought to the new one in place, and an entry that
// keeps its place and kind keeps its item (a menu exported to a tray host keeps
// its item ids). Destroying the item removes it from the status area. Main thread only.
class StatusItem {
 public:
  StatusItem() = default;
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;
  virtual ~StatusItem() = default;

  virtual void setIcon(StatusIcon icon) = 0;
  virtual void setTitle(std::string title) = 0;
  virtual void setToolTip(std::string toolTip) = 0;

  virtual void setMenu(StatusMenu menu) = 0;
  // The current menu, with the edits below applied.
  [[nodiscard]] virtual const StatusMenu& menu() const = 0;
  // Shows `entry` in the top-level place `index`, keeping the item that is there.
  virtual void updateEntry(std::size_t index, StatusMenuEntry entry) = 0;
  // Inserts before `index` (at most the entry count).
  virtual void insertEntry(std::size_t index, StatusMenuEntry entry) = 0;
  virtual void removeEntry(std::size_t index) = 0;

  // Whether a tray host shows the item now; false on a desktop without one, where
  // the user cannot reach the program through it.
  [[nodiscard]] virtual bool isShownByHost() const = 0;

  // Whether the item can draw the image; a menu entry with one it cannot draw shows none.
  [[nodiscard]] virtual bool canShowImage(const StatusMenuImage& image) const = 0;

  // Held weakly.
  virtual void setListener(std::weak_ptr<StatusItemListener> listener) = 0;
};

}  // namespace clikora::platform
