#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/symbols/bundle_images.hpp"

namespace clikora::ui {

// One choice of the icon grid: the icon at 18 in a 36 × 36 rounded square, accent
// with a white icon while it is the profile's icon.
class ProfileIconCell final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int side = 36;

  ProfileIconCell(std::string iconName, ImageLookup lookup, QWidget* parent = nullptr);

  [[nodiscard]] const std::string& iconName() const { return iconName_; }
  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string iconName_;
  ImageLookup lookup_;
  bool selected_ = false;
};

// The icon chooser's grid: one cell per offered name, six to a row, 8 apart.
// `chosen` runs with a cell's name when the user clicks it.
class ProfileIconGrid final : public QWidget {
  Q_OBJECT

 public:
  ProfileIconGrid(const ImageLookup& lookup, std::function<void(const std::string&)> chosen,
                  QWidget* parent = nullptr);

  // Marks the cell of that name (none when no cell has it).
  void setSelectedIcon(std::string_view iconName);
  [[nodiscard]] const std::vector<ProfileIconCell*>& cells() const { return cells_; }

 private:
  std::vector<ProfileIconCell*> cells_;
};

// The active profile's icon at 22 in the accent colour, on a 48-point disc of the
// accent colour at low opacity.
class ProfileBadge final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int side = 48;

  explicit ProfileBadge(ImageLookup lookup, QWidget* parent = nullptr);

  void setIconName(std::string iconName);
  [[nodiscard]] const std::string& iconName() const { return iconName_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageLookup lookup_;
  std::string iconName_;
};

}  // namespace clikora::ui
