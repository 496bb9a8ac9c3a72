#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "ui/symbols/bundle_images.hpp"

namespace clikora::ui {

// A profile icon, `size` × `size`, in one colour. A name beginning with "brand_"
// is the bundle image of that name, stretched to the square and drawn as a mask
// in `color`, or the "computermouse" symbol when there is no such image; any other
// name is a symbol. Nothing is cached: each call looks the image up afresh.
[[nodiscard]] QPixmap profileIconPixmap(std::string_view iconName, int size, const QColor& color,
                                        const ImageLookup& lookup, qreal devicePixelRatio = 1.0);

// Draws a profile icon at a fixed size, in a fixed colour or, when none is given,
// the palette's text colour.
class ProfileIconView final : public QWidget {
  Q_OBJECT

 public:
  ProfileIconView(ImageLookup lookup, int size, QWidget* parent = nullptr);

  void setIconName(std::string iconName);
  [[nodiscard]] const std::string& iconName() const { return iconName_; }
  void setColor(std::optional<QColor> color);
  [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageLookup lookup_;
  int size_;
  std::string iconName_;
  std::optional<QColor> color_;
};

}  // namespace clikora::ui
