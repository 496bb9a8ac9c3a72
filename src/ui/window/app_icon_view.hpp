#pragma once

#include <QWidget>

#include "ui/symbols/bundle_images.hpp"

namespace clikora::ui {

// The application icon, filling the frame its user gives it: the "AppIcon" image
// with rounded corners, or, when the bundle has none, the mouse symbol in the
// accent colour on a light accent square.
class AppIconView final : public QWidget {
  Q_OBJECT

 public:
  explicit AppIconView(ImageLookup images = bundleImageLookup(), QWidget* parent = nullptr);

  // True when the bundle's image is drawn, false for the symbol stand-in.
  [[nodiscard]] bool showsImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageLookup images_;
};

}  // namespace clikora::ui
