#pragma once

#include <QImage>
#include <QSize>
#include <functional>
#include <optional>
#include <string_view>

namespace clikora::ui {

// The application's named images: "AppIcon" and the profile images "brand_<maker>",
// lettered monograms drawn from SVGs in the library's resources.
class BundleImages {
 public:
  // Renders the named image at `size` (device-independent pixels; an invalid
  // size, QSize(), is the image's own size) and pixel ratio; none when the bundle
  // has no image of that name.
  [[nodiscard]] static std::optional<QImage> image(std::string_view name, QSize size,
                                                   qreal devicePixelRatio = 1.0);
  [[nodiscard]] static bool contains(std::string_view name);
};

// How a view looks up a named image; tests pass one without images.
using ImageLookup =
    std::function<std::optional<QImage>(std::string_view name, QSize size, qreal ratio)>;

[[nodiscard]] ImageLookup bundleImageLookup();

}  // namespace clikora::ui
