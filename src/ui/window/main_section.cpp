/*
 * Maps each main-window section to its sidebar title, its symbol name and its lowercase raw
 * string, and parses that raw string back. Two fixed arrays give the orders: case order, used for
 * parsing, and the sidebar's order, which puts General first. Each switch covers every case, and
 * the return after it gives the Features value for a value outside the enumeration.
 */
#include "ui/window/main_section.hpp"

#include <array>

namespace clikora::ui {

namespace {

// Case order; mainSectionFromString only looks through this array, so a section left out of it
// could never be parsed.
constexpr std::array kAllSections{MainSection::features, MainSection::general, MainSection::devices,
                                  MainSection::activity, MainSection::about};
constexpr std::array kAvailableSections{MainSection::general, MainSection::features,
                                        MainSection::devices, MainSection::activity,
                                        MainSection::about};

}  // namespace

std::span<const MainSection> allSections() {
  return kAllSections;
}

std::span<const MainSection> availableSections() {
  return kAvailableSections;
}

std::string_view title(MainSection section) {
  switch (section) {
    case MainSection::features:
      return "Features";
    case MainSection::general:
      return "General";
    case MainSection::devices:
      return "Devices";
    case MainSection::activity:
      return "Activity";
    case MainSection::about:
      return "About";
  }
  return "Features";
}

std::string_view iconName(MainSection section) {
  switch (section) {
    case MainSection::features:
      return "computermouse";
    case MainSection::general:
      return "gearshape";
    case MainSection::devices:
      return "cable.connector";
    case MainSection::activity:
      return "chart.bar";
    case MainSection::about:
      return "info.circle";
  }
  return "computermouse";
}

std::string_view toString(MainSection section) {
  switch (section) {
    case MainSection::features:
      return "features";
    case MainSection::general:
      return "general";
    case MainSection::devices:
      return "devices";
    case MainSection::activity:
      return "activity";
    case MainSection::about:
      return "about";
  }
  return "features";
}

// The comparison is exact and case-sensitive: "general" yields General, while "General" or an
// empty string yields no section, which orFeatures then treats as Features.
std::optional<MainSection> mainSectionFromString(std::string_view raw) {
  for (const MainSection section : kAllSections)
    if (toString(section) == raw) return section;
  return std::nullopt;
}

}  // namespace clikora::ui
