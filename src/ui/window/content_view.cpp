/*
 * Builds the main window's content: a horizontal splitter holding the sidebar and a stack with one
 * page per section, plus a toolbar and three alerts. The pages are built once in the constructor,
 * and setSelectedSection switches between them, emitting objectWillChange before it changes the
 * state. Two ModelRefresh objects on the main queue watch the device manager and the save-failure
 * notice, and they open, update or dismiss the matching alert. The window is attached later in
 * viewDidMoveToWindow, which installs the splitter and the toolbar. Alerts and sheets open over
 * the dialog that alertParent finds.
 */
#include "ui/window/content_view.hpp"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <algorithm>
#include <utility>

#include "platform/qt/qt_window.hpp"
#include "settings/config.hpp"
#include "ui/qt_text.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/alert.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/pages.hpp"
#include "ui/window/sidebar.hpp"
#include "ui/window/split_view_width_keeper.hpp"
#include "ui/window/update_check_sheet.hpp"

namespace clikora::ui {

namespace {

// The sidebar can be dragged between 220 and 260 pixels wide and starts at 240.
constexpr int kSidebarMinimumWidth = 220;
constexpr int kSidebarDefaultWidth = 240;
constexpr int kSidebarMaximumWidth = 260;
// The pages' minimum width works out to 760 − 240 = 520.
constexpr int kDetailMinimumWidth = 760 - kSidebarDefaultWidth;

// Each section's enum value is used directly as its index into pageFrames_, so every value must be
// below that array's size of 5.
std::size_t indexOf(MainSection section) {
  return static_cast<std::size_t>(section);
}

}  // namespace

ContentView::ContentView(RootViewModels models) : ContentView(std::move(models), Options{}) {}

// Missing options fall back to the desktop URL opener and the bundle's images.
ContentView::ContentView(RootViewModels models, Options options)
    : models_(std::move(models)),
      urlOpener_(options.urlOpener ? std::move(options.urlOpener) : desktopUrlOpener()),
      imageLookup_(options.imageLookup ? std::move(options.imageLookup) : bundleImageLookup()),
      lifecycle_(models_.appState, models_.mainWindowStore, models_.analytics),
      splitter_(new QSplitter(Qt::Horizontal)) {
  splitter_->setObjectName(QStringLiteral("root.split"));
  // Panes can't be collapsed, so dragging the divider never shrinks either side to zero.
  splitter_->setChildrenCollapsible(false);
  sidebar_ = new Sidebar(*this);
  sidebar_->setMinimumWidth(kSidebarMinimumWidth);
  sidebar_->setMaximumWidth(kSidebarMaximumWidth);
  splitter_->addWidget(sidebar_);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("root.pages"));
  pages_->setMinimumWidth(kDetailMinimumWidth);
  pages_->setAutoFillBackground(true);
  pages_->setBackgroundRole(QPalette::Window);
  splitter_->addWidget(pages_);
  // All extra width goes to the pages, so resizing the window leaves the sidebar's width
  // unchanged.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // The initial sizes assume a 900-pixel split: 240 for the sidebar and 660 for the pages.
  splitter_->setSizes({kSidebarDefaultWidth, 900 - kSidebarDefaultWidth});
  widthKeeper_ = new SplitViewWidthKeeper(
      splitter_,
      SplitViewWidthRule{kSidebarMinimumWidth, kSidebarDefaultWidth, kSidebarMaximumWidth},
      models_.mainQueue);

  // The pages must exist before showSelectedPage runs, because it looks them up in pageFrames_.
  buildPages();
  showSelectedPage();

  deviceRefresh_ =
      std::make_unique<ModelRefresh>(models_.mainQueue, [this] { refreshUpdateErrorAlert(); });
  deviceRefresh_->observe(*models_.mouseDeviceManager);
  // Schedules one refresh up front, so an error that is already set is handled and not only later
  // changes.
  deviceRefresh_->schedule();
  saveFailureRefresh_ =
      std::make_unique<ModelRefresh>(models_.mainQueue, [this] { refreshSaveFailureAlert(); });
  // The save-failure notice is optional. Without it, nothing is observed here, and
  // refreshSaveFailureAlert treats that case as no failure.
  if (models_.saveFailureNotice) {
    saveFailureRefresh_->observe(*models_.saveFailureNotice);
    saveFailureRefresh_->schedule();
  }
  // Sheets from update checks the user starts go through openSheet, so they stack over any sheet
  // already open.
  updateCheck_ = std::make_unique<UpdateCheckPresenter>(
      models_.softwareUpdateManager->updaterController().userCheck(), imageLookup_,
      [this](QDialog* sheet) { openSheet(sheet); });
}

// The presenter and both refreshers are released before the splitter and the widgets they update
// are deleted.
ContentView::~ContentView() {
  updateCheck_.reset();
  deviceRefresh_.reset();
  saveFailureRefresh_.reset();
  // The pages refer to this view: they go with it, even from a window that stays.
  delete splitter_.data();
}

// Each page is created once. The loop names it after its section with ".page" added and appends it
// to the stack in allSections order.
void ContentView::buildPages() {
  pageFrames_[indexOf(MainSection::features)] = makeFeaturesPage(*this);
  pageFrames_[indexOf(MainSection::general)] = makeGeneralPage(*this);
  pageFrames_[indexOf(MainSection::devices)] = makeDevicesPage(*this);
  pageFrames_[indexOf(MainSection::activity)] = makeActivityPage(*this);
  pageFrames_[indexOf(MainSection::about)] = makeAboutPage(*this);
  for (const MainSection section : allSections()) {
    PageFrame* frame = pageFrames_[indexOf(section)];
    frame->setObjectName(qText(toString(section)) + QStringLiteral(".page"));
    pages_->addWidget(frame);
  }
}

PageFrame* ContentView::page(MainSection section) const {
  return pageFrames_[indexOf(section)];
}

void ContentView::viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) {
  // Only a Qt window can host the splitter and the toolbar. Any other window still reaches the
  // lifecycle call below.
  if (auto qtWindow = std::dynamic_pointer_cast<platform::QtWindow>(window)) {
    // The content goes in before the window holder looks for its split view.
    if (splitter_ && splitter_->window() != qtWindow->widget())
      qtWindow->setContentWidget(splitter_);
    installToolbar(qtWindow->widget());
  }
  lifecycle_.didMoveToWindow(window);
}

void ContentView::viewDidAppear() {
  // An empty selection is reported as Features, which is the page actually shown.
  lifecycle_.didAppear(std::string(title(orFeatures(state_.selectedSection))));
  widthKeeper_->schedule();
  // A failure that came while the window was hidden is told now.
  saveFailureRefresh_->schedule();
}

void ContentView::installToolbar(QWidget* windowWidget) {
  auto* mainWindow = qobject_cast<QMainWindow*>(windowWidget);
  // Returns early when the host is not a QMainWindow or a live toolbar already exists, so repeated
  // moves add only one toolbar.
  if (mainWindow == nullptr || toolbar_) return;
  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), mainWindow);
  toolbar_->setObjectName(QStringLiteral("root.toolbar"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
  QAction* showSidebar = toolbar_->addAction(
      // A mid grey reads on the light and the dark toolbar alike.
      SymbolRegistry::icon("sidebar.left", QColor(128, 128, 128)), QStringLiteral("Show Sidebar"));
  showSidebar->setObjectName(QStringLiteral("root.showSidebar"));
  showSidebar->setToolTip(QStringLiteral("Show Sidebar"));
  // The action holds the store weakly, so it does nothing once the store is gone instead of
  // keeping it alive.
  std::weak_ptr<MainWindowStore> store = models_.mainWindowStore;
  QObject::connect(showSidebar, &QAction::triggered, toolbar_, [store] {
    if (auto holder = store.lock()) holder->showSidebar();
  });
  mainWindow->addToolBar(Qt::TopToolBarArea, toolbar_);
}

void ContentView::notifyStateChanged() {
  objectWillChange.emit();
}

void ContentView::setSelectedSection(std::optional<MainSection> section) {
  // Choosing the current section again does nothing: no emit, no page switch and no screen view.
  if (section == state_.selectedSection) return;
  objectWillChange.emit();
  state_.selectedSection = section;
  showSelectedPage();
  lifecycle_.trackScreenView(std::string(title(orFeatures(section))));
}

void ContentView::showSelectedPage() {
  pages_->setCurrentWidget(page(orFeatures(state_.selectedSection)));
  sidebar_->showSelection(state_.selectedSection);
}

std::optional<std::string> ContentView::selectedDeviceID() const {
  return models_.defaults->stringValue(Config::selectedMouseDeviceIDKey);
}

void ContentView::setSelectedDeviceID(const std::optional<std::string>& identity) {
  // An unchanged identity, including none to none, returns without emitting or touching the
  // defaults.
  if (identity == selectedDeviceID()) return;
  objectWillChange.emit();
  if (identity) {
    models_.defaults->setString(Config::selectedMouseDeviceIDKey, *identity);
  } else {
    models_.defaults->removeObject(Config::selectedMouseDeviceIDKey);
  }
}

// If the stored identity names a mouse that is no longer managed, the first managed mouse is
// returned. If no mouse is managed, the result is none.
std::optional<MouseDevice> ContentView::selectedDevice() const {
  const auto managed = models_.mouseDeviceManager->managedDevices();
  if (managed.empty()) return std::nullopt;
  if (const auto selected = selectedDeviceID()) {
    for (const auto& device : managed)
      if (device.id == *selected) return device;
  }
  return managed.front();
}

// Starts at the splitter's window. Each pass takes the last visible dialog among the current top's
// descendants and moves up to it, stopping when none is found, so two nested sheets end at the
// inner one. Without a splitter the result is null.
QWidget* ContentView::alertParent() const {
  QWidget* top = splitter_ ? splitter_->window() : nullptr;
  // Climb through the open sheets: each one opened over the one before.
  while (top != nullptr) {
    QWidget* next = nullptr;
    for (QDialog* dialog : top->findChildren<QDialog*>())
      if (dialog->isVisible() && dialog != top) next = dialog;
    if (next == nullptr) break;
    top = next;
  }
  return top;
}

void ContentView::openSheet(QDialog* sheet) {
  // The Dialog flag is kept when reparenting, so the sheet stays a separate window instead of
  // being embedded as a child widget.
  sheet->setParent(alertParent(), sheet->windowFlags() | Qt::Dialog);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
}

void ContentView::showFixHelp() {
  // While the help alert is open, further calls do nothing.
  if (fixHelpAlert_) return;
  objectWillChange.emit();
  state_.showingFixHelp = true;
  fixHelpAlert_ = makeAlert(
      alertParent(), QMessageBox::Information, QStringLiteral("Click debounce"),
      QStringLiteral("Record the mouse buttons that accidentally double-click, then adjust the "
                     "delay until accidental repeats stop without making normal clicks feel slow."),
      QStringLiteral("root.fixHelpAlert"));
  // Using the splitter as the context object drops this connection if the splitter is destroyed
  // first.
  QObject::connect(fixHelpAlert_, &QDialog::finished, splitter_, [this] {
    fixHelpAlert_ = nullptr;
    objectWillChange.emit();
    state_.showingFixHelp = false;
  });
  fixHelpAlert_->open();
}

std::string ContentView::updateErrorMessage(const std::optional<std::string>& error) {
  // An absent or empty error gets a generic message.
  if (!error || error->empty()) return "The setting could not be changed.";
  return *error;
}

void ContentView::refreshUpdateErrorAlert() {
  const auto& error = models_.mouseDeviceManager->updateError.get();
  if (!error) {
    // Cleared elsewhere: the alert goes away.
    if (updateErrorAlert_) updateErrorAlert_->done(QMessageBox::Ok);
    return;
  }
  const QString message = QString::fromStdString(updateErrorMessage(error));
  // An alert that is already open takes the new text instead of a second alert being stacked on
  // top.
  if (updateErrorAlert_) {
    setAlertMessage(updateErrorAlert_, message);
    return;
  }
  // Over the topmost sheet, so a sheet never hides it.
  updateErrorAlert_ =
      makeAlert(alertParent(), QMessageBox::Warning, QStringLiteral("Couldn\u2019t Update Mouse"),
                message, QStringLiteral("root.updateErrorAlert"));
  std::weak_ptr<MouseDeviceManager> devices = models_.mouseDeviceManager;
  // However the alert closes, the error is cleared, so the next one shows again.
  QObject::connect(updateErrorAlert_, &QDialog::finished, splitter_, [this, devices] {
    updateErrorAlert_ = nullptr;
    auto manager = devices.lock();
    // The check stops a close that follows an error cleared elsewhere from clearing it again.
    if (manager && manager->updateError->has_value()) manager->clearUpdateError();
  });
  updateErrorAlert_->open();
}

std::string ContentView::saveFailureMessage(const platform::SaveFailure& failure) {
  // The path stands on a line of its own, so that it is never broken inside.
  const std::string app(Config::appName);
  // For example, the path "/tmp/s.json" and the reason "disk full" give "…saved
  // to\n/tmp/s.json\n(disk full).\n\n…".
  return "Your settings could not be saved to\n" + failure.path + "\n(" + failure.reason +
         ").\n\nYour changes stay in effect while " + app +
         " runs, and saving is tried again with your next change.";
}

void ContentView::refreshSaveFailureAlert() {
  const auto& notice = models_.saveFailureNotice;
  const std::optional<platform::SaveFailure> failure =
      notice ? *notice->failure : std::optional<platform::SaveFailure>{};
  if (!failure) {
    // Saved after all: the alert goes away.
    if (saveFailureAlert_) saveFailureAlert_->done(QMessageBox::Ok);
    return;
  }
  // Told once, in the window: a hidden window tells it when it comes back.
  QWidget* window = splitter_ ? splitter_->window() : nullptr;
  // The alert is never shown twice, and never while the window is hidden or absent; viewDidAppear
  // schedules this refresh again to cover that case.
  if (saveFailureAlert_ || window == nullptr || !window->isVisible()) return;
  saveFailureAlert_ =
      makeAlert(alertParent(), QMessageBox::Warning, QStringLiteral("Couldn\u2019t Save Settings"),
                QString::fromStdString(saveFailureMessage(*failure)),
                QStringLiteral("root.saveFailureAlert"));
  std::weak_ptr<SaveFailureNotice> weakNotice = notice;
  QObject::connect(saveFailureAlert_, &QDialog::finished, splitter_, [this, weakNotice] {
    saveFailureAlert_ = nullptr;
    // Closing the alert, by any route, acknowledges the notice if it still exists.
    if (auto held = weakNotice.lock()) held->acknowledge();
  });
  saveFailureAlert_->open();
}

std::string ContentView::appShortVersionText(const platform::Bundle* bundle) {
  const auto version =
      bundle != nullptr ? bundle->infoValue("CFBundleShortVersionString") : std::nullopt;
  // Falls back to "Unknown" both when there is no bundle and when the key is missing.
  return "Version " + version.value_or("Unknown");
}

}  // namespace clikora::ui
