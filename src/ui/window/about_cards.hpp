#pragma once

#include <memory>
#include <string>

#include "base/task_queue.hpp"
#include "ui/symbols/bundle_images.hpp"
#include "ui/widgets/link_row.hpp"

namespace clikora {
class SoftwareUpdateManager;
namespace platform {
class Bundle;
}  // namespace platform
}  // namespace clikora

namespace clikora::ui {

class PageFrame;

// "Version " + the bundle's short version + " (" + its build + ")", with
// "Unknown" and "?" for a missing value and for no bundle at all.
[[nodiscard]] std::string appVersionText(const platform::Bundle* bundle);

// What the About page shows and opens.
struct AboutPageServices {
  SoftwareUpdateManager& updates;  // must outlive the page
  const platform::Bundle* bundle;  // none: the version is unknown
  std::shared_ptr<MainQueue> mainQueue;
  UrlOpener urlOpener;      // none: the desktop's browser
  ImageLookup imageLookup;  // none: the bundle's images
};

// Appends the About page's cards below its header: the application's icon, name
// and version; then the five links to the maker's website and the update row,
// whose second line follows the update manager's available version.
void addAboutCards(PageFrame& page, const AboutPageServices& services);

}  // namespace clikora::ui
