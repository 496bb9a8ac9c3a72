#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/application.hpp"
#include "platform/qt/qt_window.hpp"

class QApplication;

namespace clikora::platform {

// The application on Qt Widgets. The scene's window gets a menu bar with the
// application menu (the commands placed after the application information, then
// Quit) and a View menu (the commands placed after the sidebar commands). The
// light and dark appearances use the Fusion style with their palettes; following
// the system restores the style and palette the application started with. The
// delegate hears of launch, reopen and termination from the calls below, and of
// hiding from the application's state.
class QtApplication final : public QObject, public Application {
  Q_OBJECT

 public:
  explicit QtApplication(QApplication& application);
  ~QtApplication() override;

  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  [[nodiscard]] ActivationPolicy activationPolicy() const override { return policy_; }
  void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
  void activate(bool ignoringOtherApps) override;
  [[nodiscard]] bool isHidden() const override;
  void setAppearance(std::optional<Appearance> appearance) override;
  [[nodiscard]] std::vector<std::shared_ptr<Window>> windows() const override;
  void setMenuCommands(std::vector<MenuCommand> commands) override;
  void openWindowScene(WindowScene scene) override;
  // Queues the event loop's quit; the delegate hears of it from willTerminate().
  void terminate() override;
  // A message box of its own: the window may be closed.
  void showNotice(const std::string& title, const std::string& text) override;

  // Told by the program's entry point.
  void finishLaunching();
  // The application was opened again (a second launch).
  void reopen();
  void willTerminate();

  // Shows a message to the user without waiting for an answer.
  void showMessage(const QString& title, const QString& text);

 private:
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
  void buildMenus();

  QApplication& application_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  ActivationPolicy policy_ = ActivationPolicy::regular;
  bool hidden_ = false;
  QString originalStyle_;
  QPalette originalPalette_;
  std::vector<MenuCommand> commands_;
  std::optional<WindowScene> scene_;
  std::shared_ptr<QtWindow> sceneWindow_;
  bool terminated_ = false;
};

}  // namespace clikora::platform
