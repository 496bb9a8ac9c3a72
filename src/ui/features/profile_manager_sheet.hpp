#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/uuid.hpp"
#include "ui/widgets/model_refresh.hpp"

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace clikora::ui {

class ContentView;
class ProfileBadge;
class ProfileIconGrid;

// The Manage Profiles sheet: the profile list, the active profile's name and
// icon, and adding and deleting profiles. Every action takes effect in the model
// at once; a typed name is submitted on Return in the field, on "Done" and when
// the sheet closes in any way, and only ever to the profile it was typed for.
// The selection and the draft live in the root view's state.
class ProfileManagerSheet final : public QDialog {
  Q_OBJECT

 public:
  explicit ProfileManagerSheet(ContentView& root, QWidget* parent = nullptr);
  ~ProfileManagerSheet() override;

  // Selects the active profile and puts its name into the field.
  void prepareProfileManager();
  // Activates the profile and puts its stored name into the field.
  void selectProfileInManager(const Uuid& id);
  // Renames the profile the draft was prepared for, then shows its stored name.
  void submitProfileRename();
  // Adds a profile, which becomes active and selected; a pending draft is dropped.
  void addProfileFromManager();
  // Deletes the active profile; the one put in its place is selected.
  void deleteProfileFromManager();

  // The profile the name field is editing.
  [[nodiscard]] const Uuid& preparedProfileID() const { return preparedID_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeListColumn();
  QWidget* makeDetailsColumn();
  QWidget* makeBottomBar();
  void prepareFor(const Uuid& id);
  void draftEdited(const QString& text);
  void listSelectionChanged();
  void refresh();
  void refreshList();
  // The bar's symbols are drawn in the palette's colours.
  void refreshBarSymbols();

  ContentView& root_;
  Uuid preparedID_;
  QListWidget* list_ = nullptr;
  QWidget* details_ = nullptr;
  ProfileBadge* badge_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  ProfileIconGrid* grid_ = nullptr;
  QToolButton* addButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QPushButton* doneButton_ = nullptr;
  // The rows as last drawn: id, name, icon.
  std::vector<std::tuple<Uuid, std::string, std::string>> listed_;
  std::unique_ptr<ModelRefresh> refresh_;
};

// Prepares the sheet for the active profile and opens it over the window.
ProfileManagerSheet* openProfileManager(ContentView& root);

}  // namespace clikora::ui
