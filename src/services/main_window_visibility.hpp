#pragma once

namespace clikora {

// What the rest of the program may ask the holder of the main window: whether the
// window is on screen now. The window holder implements it.
class MainWindowVisibility {
 public:
  virtual ~MainWindowVisibility() = default;
  [[nodiscard]] virtual bool isWindowVisible() const = 0;
};

}  // namespace clikora
