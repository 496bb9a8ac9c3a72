#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/uuid.hpp"
#include "ui/window/main_section.hpp"

namespace clikora::ui {

// The main window's transient view state: the shown section and the flags and
// drafts of the sheets that the Features and Devices pages open. It lives as long
// as the window's content; the selected mouse is kept in the user defaults
// instead (ContentView::selectedDeviceID()).
struct RootViewState {
  std::optional<MainSection> selectedSection = MainSection::features;  // none: Features
  bool showingFixHelp = false;
  bool showingProfileManagerSheet = false;
  std::optional<Uuid> profileManagerSelection;
  std::string profileNameDraft;
  bool showingAddDeviceSheet = false;
  std::optional<std::string> pendingDeviceID;
  bool showingRenameDeviceSheet = false;
  std::optional<std::string> renamingDeviceID;
  std::string deviceNameDraft;
  bool showingTechnicalDetails = false;  // one flag for all mice
  std::set<std::string> expandedLightingDeviceIDs;
  std::optional<std::string> menuBarInfoPopoverDeviceID;
  bool showingCustomDPISheet = false;
  std::optional<std::string> customDPIDeviceID;
  std::string customDPIDraft;
  bool deviceNameFieldFocused = false;
  bool customDPIFieldFocused = false;
};

// The icons the profile manager offers, in order: the mouse symbol, then the 22
// "brand_" images.
[[nodiscard]] std::span<const std::string_view> profileIcons();

}  // namespace clikora::ui
