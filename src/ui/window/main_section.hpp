#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace clikora::ui {

// The sections of the main window, each with its title (the sidebar label and
// the analytics screen name) and its symbol.
enum class MainSection { features, general, devices, activity, about };

// Every section, in case order.
[[nodiscard]] std::span<const MainSection> allSections();
// The sections the sidebar lists, in its order: General comes before Features.
[[nodiscard]] std::span<const MainSection> availableSections();
[[nodiscard]] std::string_view title(MainSection section);
[[nodiscard]] std::string_view iconName(MainSection section);
// The raw value: the case name.
[[nodiscard]] std::string_view toString(MainSection section);
[[nodiscard]] std::optional<MainSection> mainSectionFromString(std::string_view raw);
// An absent section counts as Features.
[[nodiscard]] inline MainSection orFeatures(std::optional<MainSection> section) {
  return section.value_or(MainSection::features);
}

}  // namespace clikora::ui
