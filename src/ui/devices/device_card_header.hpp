#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;

namespace clikora {
struct MouseDevice;
}  // namespace clikora

namespace clikora::ui {

class StatusDot;
class SymbolButton;
class ThemedSymbol;

// The head of the device card: the mouse symbol on a tinted circle, the display
// name over the status line (connection state and connection type), and the
// actions menu with "Rename..." and "Remove".
class DeviceCardHeader final : public QWidget {
  Q_OBJECT

 public:
  DeviceCardHeader(std::function<void()> rename, std::function<void()> remove,
                   QWidget* parent = nullptr);

  void showDevice(const MouseDevice& device, const QString& displayName);

  [[nodiscard]] QLabel* nameLabel() const { return name_; }
  [[nodiscard]] QLabel* stateLabel() const { return state_; }
  [[nodiscard]] QLabel* connectionLabel() const { return connection_; }
  [[nodiscard]] QMenu* actionsMenu() const { return menu_; }

 private:
  QLabel* name_;
  StatusDot* dot_;
  QLabel* state_;
  ThemedSymbol* connectionIcon_;
  QLabel* connection_;
  SymbolButton* actions_;
  QMenu* menu_;
};

// The connection state as the card words it: "Connected", "Disconnected", or
// "Checking…" while it is not yet known.
[[nodiscard]] QString connectionStateText(const MouseDevice& device);

}  // namespace clikora::ui
