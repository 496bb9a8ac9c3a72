#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/root_view_factory.hpp"
#include "app/root_view_lifecycle.hpp"
#include "base/observable.hpp"
#include "ui/symbols/bundle_images.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/window/main_section.hpp"
#include "ui/window/root_view_state.hpp"

class QDialog;

namespace clikora::ui {

class PageFrame;
class Sidebar;
class SplitViewWidthKeeper;
class UpdateCheckPresenter;

// The main window's root view: a split of the sidebar and the page of the
// selected section, the toolbar's "Show Sidebar" button, three alerts (the
// click-debounce help, a failed change of a mouse and settings that could not be
// saved, the last held back while the window is hidden) and the updater's window
// for the update checks the user starts. It holds the window's view
// state; pages read the models, the state and the services through it, and it
// announces changes of its state through objectWillChange.
class ContentView final : public platform::RootView, public ObservableObject {
 public:
  struct Options {
    UrlOpener urlOpener;      // none: the desktop's browser
    ImageLookup imageLookup;  // none: the bundle's images
  };

  explicit ContentView(RootViewModels models);
  ContentView(RootViewModels models, Options options);
  ~ContentView() override;
  ContentView(const ContentView&) = delete;
  ContentView& operator=(const ContentView&) = delete;

  void viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) override;
  void viewDidAppear() override;

  // The models and services.
  [[nodiscard]] const RootViewModels& models() const { return models_; }
  [[nodiscard]] AppState& appState() const { return *models_.appState; }
  [[nodiscard]] MouseDeviceManager& mouseDeviceManager() const {
    return *models_.mouseDeviceManager;
  }
  [[nodiscard]] SoftwareUpdateManager& softwareUpdateManager() const {
    return *models_.softwareUpdateManager;
  }
  [[nodiscard]] const std::shared_ptr<MainQueue>& mainQueue() const { return models_.mainQueue; }
  [[nodiscard]] const UrlOpener& urlOpener() const { return urlOpener_; }
  [[nodiscard]] const ImageLookup& imageLookup() const { return imageLookup_; }

  // The view state. Pages that change it call notifyStateChanged() afterwards.
  [[nodiscard]] RootViewState& state() { return state_; }
  [[nodiscard]] const RootViewState& state() const { return state_; }
  void notifyStateChanged();

  // The section whose page is shown; none shows Features. A change records a
  // screen view.
  [[nodiscard]] std::optional<MainSection> selectedSection() const {
    return state_.selectedSection;
  }
  void setSelectedSection(std::optional<MainSection> section);

  // The mouse shown on the Devices page, kept in the user defaults; writing none
  // removes the entry.
  [[nodiscard]] std::optional<std::string> selectedDeviceID() const;
  void setSelectedDeviceID(const std::optional<std::string>& identity);
  // The managed mouse with the selected identity, else the first managed mouse.
  [[nodiscard]] std::optional<MouseDevice> selectedDevice() const;

  // Shows the "Click debounce" help alert.
  void showFixHelp();
  // Opens a sheet: window-modal over the topmost open sheet or the window.
  void openSheet(QDialog* sheet);
  // Where an alert or a sheet opens: the topmost open sheet, else the window.
  [[nodiscard]] QWidget* alertParent() const;

  // The split view: the window's content.
  [[nodiscard]] QSplitter* widget() const { return splitter_; }
  [[nodiscard]] PageFrame* page(MainSection section) const;
  [[nodiscard]] QMessageBox* updateErrorAlert() const { return updateErrorAlert_; }
  [[nodiscard]] QMessageBox* fixHelpAlert() const { return fixHelpAlert_; }
  [[nodiscard]] QMessageBox* saveFailureAlert() const { return saveFailureAlert_; }
  [[nodiscard]] UpdateCheckPresenter& updateCheck() const { return *updateCheck_; }

  // "Version " and the bundle's short version, or "Version Unknown".
  [[nodiscard]] static std::string appShortVersionText(const platform::Bundle* bundle);
  // The text of the alert for a failed change of a mouse.
  [[nodiscard]] static std::string updateErrorMessage(const std::optional<std::string>& error);
  // The text of the alert for settings that could not be saved.
  [[nodiscard]] static std::string saveFailureMessage(const platform::SaveFailure& failure);

 private:
  void buildPages();
  void showSelectedPage();
  void installToolbar(QWidget* windowWidget);
  void refreshUpdateErrorAlert();
  void refreshSaveFailureAlert();

  RootViewModels models_;
  UrlOpener urlOpener_;
  ImageLookup imageLookup_;
  RootViewLifecycle lifecycle_;
  RootViewState state_;

  QPointer<QSplitter> splitter_;
  QPointer<QStackedWidget> pages_;
  Sidebar* sidebar_ = nullptr;
  std::array<PageFrame*, 5> pageFrames_{};
  SplitViewWidthKeeper* widthKeeper_ = nullptr;
  QPointer<QToolBar> toolbar_;
  QPointer<QMessageBox> updateErrorAlert_;
  QPointer<QMessageBox> fixHelpAlert_;
  QPointer<QMessageBox> saveFailureAlert_;
  std::unique_ptr<ModelRefresh> deviceRefresh_;
  std::unique_ptr<ModelRefresh> saveFailureRefresh_;
  std::unique_ptr<UpdateCheckPresenter> updateCheck_;
};

}  // namespace clikora::ui
