/*
 * Adapts a QApplication to the program's application interface. It manages a single scene window
 * and a menu bar rebuilt from menu commands, switches appearance, and forwards lifecycle events to
 * the delegate. Hide and unhide are derived from Qt's application state changes and deduplicated
 * through `hidden_`. Launch, reopen and termination are forwarded when their methods are called,
 * and quit requests are queued so they run once control returns to the event loop.
 */
#include "platform/qt/qt_application.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>

#include "platform/qt/qt_theme.hpp"
#include "platform/qt/window_activation.hpp"

namespace clikora::platform {

// The startup style name and palette are kept so that `setAppearance(nullopt)` can restore them.
// The delegate is told only when the hidden state actually changes.
QtApplication::QtApplication(QApplication& application)
    : application_(application),
      originalStyle_(QApplication::style() != nullptr ? QApplication::style()->name() : QString()),
      originalPalette_(QApplication::palette()) {
  connect(&application_, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            const bool hidden = state == Qt::ApplicationHidden;
            if (hidden == hidden_) return;
            hidden_ = hidden;
            if (auto listener = delegate()) {
              if (hidden) {
                listener->applicationDidHide();
              } else {
                listener->applicationDidUnhide();
              }
            }
          });
}

QtApplication::~QtApplication() = default;

// Clears `hidden_` without telling the delegate. A later state change to active therefore matches
// `hidden_` and reports no unhide. The window is raised only when it is visible.
void QtApplication::activate(bool /*ignoringOtherApps*/) {
  hidden_ = false;
  if (sceneWindow_ && sceneWindow_->widget() != nullptr && sceneWindow_->widget()->isVisible())
    requestWindowActivation(*sceneWindow_->widget());
}

// Asks Qt directly instead of reading `hidden_`.
bool QtApplication::isHidden() const {
  return QGuiApplication::applicationState() == Qt::ApplicationHidden;
}

// With no appearance, the startup style (if there was one) returns, along with the startup palette
// passed through `withLegibleText`. With an appearance, Fusion is used with that appearance's
// palette.
void QtApplication::setAppearance(std::optional<Appearance> appearance) {
  if (!appearance) {
    if (!originalStyle_.isEmpty()) QApplication::setStyle(originalStyle_);
    QApplication::setPalette(withLegibleText(originalPalette_));
    return;
  }
  QApplication::setStyle("Fusion");
  QApplication::setPalette(appearancePalette(*appearance));
}

std::vector<std::shared_ptr<Window>> QtApplication::windows() const {
  if (!sceneWindow_) return {};
  return {sceneWindow_};
}

// The commands are kept so that `openWindowScene` can build the menus when no window exists yet.
void QtApplication::setMenuCommands(std::vector<MenuCommand> commands) {
  commands_ = std::move(commands);
  buildMenus();
}

// Rebuilds the whole bar each time. The View menu appears only when some command is not
// afterApplicationInfo, and Quit always comes last. A shortcut is Ctrl plus the upper-cased key,
// so 'r' gives Ctrl+R.
void QtApplication::buildMenus() {
  if (!sceneWindow_ || sceneWindow_->widget() == nullptr) return;
  QMenuBar* bar = sceneWindow_->widget()->menuBar();
  bar->clear();
  QMenu* applicationMenu = bar->addMenu(QStringLiteral("Clikora"));
  QMenu* viewMenu = nullptr;
  auto addCommand = [](QMenu* menu, const MenuCommand& command) {
    QAction* action = menu->addAction(QString::fromStdString(command.title));
    if (command.shortcut) {
      action->setShortcut(QKeySequence(
          Qt::CTRL | static_cast<Qt::Key>(QChar(command.shortcut->key).toUpper().unicode())));
    }
    // The command's action is copied into the slot, and an empty action does nothing when
    // triggered.
    const auto run = command.action;
    QObject::connect(action, &QAction::triggered, action, [run] {
      if (run) run();
    });
  };
  for (const MenuCommand& command : commands_) {
    if (command.placement == MenuPlacement::afterApplicationInfo) {
      addCommand(applicationMenu, command);
    } else {
      if (viewMenu == nullptr) viewMenu = bar->addMenu(QStringLiteral("View"));
      addCommand(viewMenu, command);
    }
  }
  applicationMenu->addSeparator();
  QAction* quit = applicationMenu->addAction(QStringLiteral("Quit Clikora"));
  quit->setShortcut(QKeySequence::Quit);
  // Queued, so the triggering slot returns before the event loop stops.
  QObject::connect(quit, &QAction::triggered, &application_, &QCoreApplication::quit,
                   Qt::QueuedConnection);
}

// Replaces any earlier window. Menus are built once the window exists, and the root view learns of
// its window before the window is shown.
void QtApplication::openWindowScene(WindowScene scene) {
  scene_ = scene;
  sceneWindow_ = std::make_shared<QtWindow>();
  sceneWindow_->widget()->setWindowTitle(QStringLiteral("Clikora"));
  sceneWindow_->setRootView(scene.rootView);
  buildMenus();
  if (scene.rootView) scene.rootView->viewDidMoveToWindow(sceneWindow_);
  sceneWindow_->widget()->show();
  // A launcher that handed this launch an activation token wants its window focused.
  if (!LaunchActivation::fromEnvironment().xdgActivationToken.isEmpty())
    requestWindowActivation(*sceneWindow_->widget());
}

void QtApplication::terminate() {
  QMetaObject::invokeMethod(
      &application_, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

// The box has no parent and is shown without blocking through `open`, and it deletes itself when
// closed.
void QtApplication::showNotice(const std::string& title, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                              QString::fromStdString(text), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->open();
}

void QtApplication::finishLaunching() {
  if (auto listener = delegate()) listener->applicationDidFinishLaunching();
}

void QtApplication::reopen() {
  bool hasVisibleWindows = false;
  for (const auto& window : windows()) hasVisibleWindows = hasVisibleWindows || window->isVisible();
  if (auto listener = delegate()) listener->applicationShouldHandleReopen(hasVisibleWindows);
}

// Forwards to the delegate only on the first call.
void QtApplication::willTerminate() {
  if (terminated_) return;
  terminated_ = true;
  if (auto listener = delegate()) listener->applicationWillTerminate();
}

void QtApplication::showMessage(const QString& title, const QString& text) {
  // The box is parented to the scene window when one exists.
  QWidget* parent = sceneWindow_ ? sceneWindow_->widget() : nullptr;
  auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->open();
}

}  // namespace clikora::platform
