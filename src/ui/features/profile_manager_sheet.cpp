/*
 * Dialog for managing mouse profiles, with the profile list on the left, the active profile's
 * badge, name field and icon chooser on the right, and add, delete and Done buttons below.
 * Profiles live in AppState, while the list selection, the name draft and the sheet's open flag
 * live in the root view's state. Each change writes one of these and notifies, and a ModelRefresh
 * then runs refresh through the main queue to redraw from them. preparedID_ records which profile
 * the draft was typed for. The draft is renamed onto that profile on Return, on Done, when the
 * dialog finishes, and before the sheet follows a change of active profile made elsewhere.
 */
#include "ui/features/profile_manager_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_state.hpp"
#include "ui/features/profile_icon_grid.hpp"
#include "ui/features/profile_icon_view.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/eliding_line_edit.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {
namespace {

// The content area is fixed at 530 × 420, and the bottom bar takes the same width.
constexpr QSize kContentSize(530, 420);
constexpr int kListWidth = 190;
constexpr int kDetailsWidth = 340;
constexpr int kRowIconSize = 13;
constexpr QSize kRowIconFrame(18, kRowIconSize);
// Row icons are always rendered at twice their size, whatever the screen's ratio.
constexpr qreal kRowIconRatio = 2.0;

// A vertical one-pixel rule between the list and the details.
class VerticalRule final : public QWidget {
 public:
  VerticalRule() { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Mid));
  }
};

QPixmap rowImage(std::string_view iconName, const QColor& color, const ImageLookup& lookup) {
  // The frame is 36 × 26 device pixels; the 13-point icon sits (18 − 13) / 2 = 2.5 points from the
  // left, flush with the top.
  QPixmap frame(kRowIconFrame * kRowIconRatio);
  frame.setDevicePixelRatio(kRowIconRatio);
  frame.fill(Qt::transparent);
  QPainter painter(&frame);
  painter.drawPixmap(QPointF((kRowIconFrame.width() - kRowIconSize) / 2.0, 0),
                     profileIconPixmap(iconName, kRowIconSize, color, lookup, kRowIconRatio));
  return frame;
}

// A list row's icon: the profile icon at 13, centred in an 18-wide frame, in the
// secondary colour (the highlighted text colour on the selected row).
QIcon rowIcon(std::string_view iconName, const QPalette& palette, const ImageLookup& lookup) {
  // The normal image uses the secondary text colour, and the Selected-mode image uses the
  // highlighted text colour, so the icon follows the row's highlight.
  QIcon icon(rowImage(iconName, secondaryTextColor(palette), lookup));
  icon.addPixmap(rowImage(iconName, palette.color(QPalette::HighlightedText), lookup),
                 QIcon::Selected);
  return icon;
}

// Rows as wide as the list: a long name is cut at its tail rather than scrolled.
class ListRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the height comes from the base delegate; a width of 1 keeps a long name from widening
    // its row.
    return {1, QStyledItemDelegate::sizeHint(option, index).height()};
  }
};

constexpr QSize kBarSymbolSize(12, 12);

// Icon-only tool buttons, where the help text serves as both tooltip and accessible name;
// refreshBarSymbols sets their icons.
QToolButton* barButton(const QString& help, const QString& name) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setIconSize(kBarSymbolSize);
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

}  // namespace

ProfileManagerSheet::ProfileManagerSheet(ContentView& root, QWidget* parent)
    : QDialog(parent), root_(root), preparedID_(*root.appState().activeMouseProfileID) {
  setObjectName(QStringLiteral("profileManager"));
  setWindowTitle(QStringLiteral("Manage Profiles"));
  // The window's theme reaches the sheet as it reaches the window's own views.
  setAttribute(Qt::WA_WindowPropagation);

  auto* content = new QWidget;
  content->setFixedSize(kContentSize);
  auto* columns = new QHBoxLayout(content);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  // These builders set list_, details_, badge_, nameField_ and grid_, which refresh reads, so they
  // must run before it.
  columns->addWidget(makeListColumn());
  columns->addWidget(new VerticalRule);
  columns->addWidget(makeDetailsColumn());

  auto* sheet = new QVBoxLayout(this);
  sheet->setContentsMargins(0, 0, 0, 0);
  sheet->setSpacing(0);
  // The dialog sizes itself to its content and cannot be resized.
  sheet->setSizeConstraint(QLayout::SetFixedSize);
  sheet->addWidget(content);
  sheet->addWidget(new Divider);
  // makeBottomBar sets addButton_ and deleteButton_, which refreshBarSymbols and refresh need.
  sheet->addWidget(makeBottomBar());

  // However the sheet closes, a pending name is submitted.
  connect(this, &QDialog::finished, this, [this] {
    submitProfileRename();
    // The root view learns the sheet is gone, undoing the flag openProfileManager set.
    root_.state().showingProfileManagerSheet = false;
    root_.notifyStateChanged();
  });

  // refresh_ is created last. changeEvent does nothing while it is still null, so palette changes
  // during construction touch no half-built widgets.
  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  // Either AppState or the root view's state reporting a change leads to a refresh.
  refresh_->observe(root_.appState());
  refresh_->observe(root_);
  refreshBarSymbols();
  refresh();
}

ProfileManagerSheet::~ProfileManagerSheet() = default;

QWidget* ProfileManagerSheet::makeListColumn() {
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("profileManager.list"));
  list_->setFixedWidth(kListWidth);
  // One profile at a time: the chosen row becomes the active profile.
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(kRowIconFrame);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSpacing(1);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideRight);
  // Parented to the list, so the list owns the delegate.
  list_->setItemDelegate(new ListRowDelegate(list_));
  connect(list_, &QListWidget::itemSelectionChanged, this,
          &ProfileManagerSheet::listSelectionChanged);
  return list_;
}

QWidget* ProfileManagerSheet::makeDetailsColumn() {
  auto* column = new QWidget;
  column->setFixedWidth(kDetailsWidth);
  auto* outer = new QVBoxLayout(column);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->setSpacing(0);

  details_ = new QWidget;
  auto* stack = new QVBoxLayout(details_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(20);

  auto* header = new QHBoxLayout;
  header->setSpacing(16);
  badge_ = new ProfileBadge(root_.imageLookup());
  badge_->setObjectName(QStringLiteral("profileManager.badge"));
  nameField_ = new ElidingLineEdit;
  nameField_->setObjectName(QStringLiteral("profileManager.nameField"));
  nameField_->setPlaceholderText(QStringLiteral("Profile name"));
  nameField_->setFrame(false);
  QFont nameFont = textFont(TextStyle::title2);
  nameFont.setWeight(QFont::DemiBold);
  nameField_->setFont(nameFont);
  QPalette plain = nameField_->palette();
  // A transparent base lets the frameless field read as the column's title.
  plain.setColor(QPalette::Base, Qt::transparent);
  nameField_->setPalette(plain);
  // The sheet watches the field's keys to catch Return; see eventFilter.
  nameField_->installEventFilter(this);
  // textEdited fires for the user's edits only, not for setText in refresh, so the draft follows
  // typing alone.
  connect(nameField_, &QLineEdit::textEdited, this, &ProfileManagerSheet::draftEdited);
  header->addWidget(badge_);
  header->addWidget(nameField_, 1);
  stack->addLayout(header);
  stack->addWidget(new Divider);

  auto* chooser = new QVBoxLayout;
  chooser->setSpacing(12);
  auto* caption = new QLabel(QStringLiteral("Choose Icon"));
  QFont captionFont = textFont(TextStyle::subheadline);
  captionFont.setWeight(QFont::DemiBold);
  caption->setFont(captionFont);
  makeSecondary(caption);
  chooser->addWidget(caption);
  // Choosing an icon changes the active profile in AppState directly; the grid's mark and the
  // badge follow in refresh.
  grid_ = new ProfileIconGrid(root_.imageLookup(), [this](const std::string& iconName) {
    root_.appState().updateActiveMouseProfileIcon(iconName);
  });
  chooser->addWidget(grid_, 0, Qt::AlignLeft);
  stack->addLayout(chooser);

  outer->addWidget(details_);
  // The stretch keeps the details at the top of the column, including when they are hidden.
  outer->addStretch(1);
  return column;
}

QWidget* ProfileManagerSheet::makeBottomBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("profileManager.bar"));
  bar->setFixedWidth(kContentSize.width());
  // The bar paints its own window-coloured background under the divider.
  bar->setAutoFillBackground(true);
  bar->setBackgroundRole(QPalette::Window);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 12, 20, 12);

  auto* group = new QHBoxLayout;
  group->setSpacing(0);
  addButton_ = barButton(QStringLiteral("Add Profile"), QStringLiteral("profileManager.add"));
  connect(addButton_, &QToolButton::clicked, this, &ProfileManagerSheet::addProfileFromManager);
  deleteButton_ =
      barButton(QStringLiteral("Delete Profile"), QStringLiteral("profileManager.delete"));
  connect(deleteButton_, &QToolButton::clicked, this,
          &ProfileManagerSheet::deleteProfileFromManager);
  group->addWidget(addButton_);
  group->addWidget(deleteButton_);
  row->addLayout(group);
  row->addStretch(1);

  doneButton_ = new QPushButton(QStringLiteral("Done"));
  doneButton_->setObjectName(QStringLiteral("profileManager.done"));
  doneButton_->setDefault(true);
  connect(doneButton_, &QPushButton::clicked, this, [this] {
    // The finished handler submits again, by which time the draft has been reset to the stored
    // name.
    submitProfileRename();
    accept();
  });
  row->addWidget(doneButton_);
  return bar;
}

void ProfileManagerSheet::prepareProfileManager() {
  // Re-targets the draft at whichever profile is active now.
  prepareFor(*root_.appState().activeMouseProfileID);
}

void ProfileManagerSheet::prepareFor(const Uuid& id) {
  // The selection and preparedID_ take id, but the draft is filled from the active profile's name,
  // not from id's.
  preparedID_ = id;
  auto& state = root_.state();
  state.profileManagerSelection = id;
  state.profileNameDraft = root_.appState().activeMouseProfileName();
  root_.notifyStateChanged();
}

void ProfileManagerSheet::selectProfileInManager(const Uuid& id) {
  root_.state().profileManagerSelection = id;
  // Selecting a row switches the app's active profile.
  root_.appState().selectMouseProfile(id);
  // An id that names no profile leaves the active one; the field shows its name.
  preparedID_ = *root_.appState().activeMouseProfileID;
  root_.state().profileNameDraft = root_.appState().activeMouseProfileName();
  root_.notifyStateChanged();
}

void ProfileManagerSheet::submitProfileRename() {
  AppState& state = root_.appState();
  // Renames the profile the draft was prepared for, which may no longer be the active one. The
  // draft is then reset to the active profile's stored name, so the field shows what AppState
  // kept.
  state.renameMouseProfile(preparedID_, root_.state().profileNameDraft);
  root_.state().profileNameDraft = state.activeMouseProfileName();
  root_.notifyStateChanged();
}

void ProfileManagerSheet::addProfileFromManager() {
  // The new profile's id becomes the prepared one.
  prepareFor(root_.appState().addMouseProfile());
}

void ProfileManagerSheet::deleteProfileFromManager() {
  // The sheet then re-targets whichever profile AppState leaves active; refresh disables the
  // button when canDeleteMouseProfile is false.
  root_.appState().deleteActiveMouseProfile();
  prepareProfileManager();
}

void ProfileManagerSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing starts with the draft reset to the active profile's name.
  prepareProfileManager();
  refresh();
}

void ProfileManagerSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && refresh_) {
    // Every icon is drawn in the palette's colours: draw them again.
    listed_.clear();
    refreshBarSymbols();
    refresh();
  }
}

bool ProfileManagerSheet::eventFilter(QObject* watched, QEvent* event) {
  // Return in the field submits the name and keeps the sheet open; elsewhere it
  // is "Done".
  if (watched == nameField_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Both the main Return key and the keypad Enter key count.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      submitProfileRename();
      refresh();
      // The key is consumed, so the dialog's default Done button is not pressed.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ProfileManagerSheet::draftEdited(const QString& text) {
  root_.state().profileNameDraft = text.toStdString();
  // Each keystroke is kept in the root state; the profile is renamed only on submit.
  root_.notifyStateChanged();
}

void ProfileManagerSheet::listSelectionChanged() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // A deselection is ignored: the row stays selected.
  if (selected.isEmpty()) {
    // refreshList selects again the row named by profileManagerSelection, with the list's signals
    // blocked.
    refreshList();
    return;
  }
  // Each row's id is stored as text under UserRole; a row whose text does not parse is ignored.
  const auto id = Uuid::parse(selected.front()->data(Qt::UserRole).toString().toStdString());
  if (id) selectProfileInManager(*id);
}

void ProfileManagerSheet::refresh() {
  AppState& state = root_.appState();
  // The active profile changed elsewhere (the status menu, say): the draft goes
  // to the profile it was typed for, then the sheet follows the new one.
  if (isVisible() && *state.activeMouseProfileID != preparedID_) {
    // The draft is renamed onto the old profile before prepareProfileManager overwrites it.
    state.renameMouseProfile(preparedID_, root_.state().profileNameDraft);
    prepareProfileManager();
  }

  refreshList();
  const MouseProfile* active = state.activeMouseProfile();
  // With no active profile the details are hidden, while the name field and the delete button
  // still update.
  details_->setVisible(active != nullptr);
  if (active != nullptr) {
    badge_->setIconName(active->icon());
    grid_->setSelectedIcon(active->icon());
  }
  const QString draft = QString::fromStdString(root_.state().profileNameDraft);
  // The text is set only when it differs, so the cursor stays put while typing, because the draft
  // already matches the field.
  if (nameField_->text() != draft) {
    // Silences the field's signals during the programmatic change.
    const QSignalBlocker blocker(nameField_);
    nameField_->setText(draft);
    nameField_->home(false);  // a long name shows its beginning
  }
  deleteButton_->setEnabled(state.canDeleteMouseProfile());
}

void ProfileManagerSheet::refreshBarSymbols() {
  // The bar symbols use the button text colour, and changeEvent draws them again when the palette
  // changes.
  const QColor symbolColor = palette().color(QPalette::ButtonText);
  addButton_->setIcon(SymbolRegistry::icon("plus", symbolColor, kBarSymbolSize));
  deleteButton_->setIcon(SymbolRegistry::icon("minus", symbolColor, kBarSymbolSize));
}

void ProfileManagerSheet::refreshList() {
  // Blocking the list's signals keeps the clear and reselection below from reaching
  // listSelectionChanged.
  const QSignalBlocker blocker(list_);
  // Rows are compared as (id, name, icon) triples, and the items are rebuilt only when any of them
  // changes; a selection-only refresh keeps the existing items.
  std::vector<std::tuple<Uuid, std::string, std::string>> rows;
  for (const MouseProfile& profile : *root_.appState().mouseProfiles)
    rows.emplace_back(profile.id, profile.name, profile.icon());
  if (rows != listed_) {
    listed_ = std::move(rows);
    list_->clear();
    for (const auto& [id, name, icon] : listed_) {
      auto* item = new QListWidgetItem(rowIcon(icon, palette(), root_.imageLookup()),
                                       QString::fromStdString(name), list_);
      item->setData(Qt::UserRole, QString::fromStdString(id.toString()));
    }
  }
  const auto& selection = root_.state().profileManagerSelection;
  // The selection is reapplied from root state every time, so the list always shows
  // profileManagerSelection.
  list_->clearSelection();
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    // Ids compare as strings; with no selection, no row is selected.
    if (selection && item->data(Qt::UserRole).toString().toStdString() == selection->toString()) {
      item->setSelected(true);
      // Makes the row current without changing the selection again.
      list_->setCurrentItem(item, QItemSelectionModel::Current);
    }
  }
}

ProfileManagerSheet* openProfileManager(ContentView& root) {
  auto* sheet = new ProfileManagerSheet(root);
  // The sheet deletes itself when closed, so the returned pointer must not be used after that.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // The draft is prepared and the open flag set before openSheet shows the sheet.
  sheet->prepareProfileManager();
  root.state().showingProfileManagerSheet = true;
  root.notifyStateChanged();
  root.openSheet(sheet);
  return sheet;
}

}  // namespace clikora::ui
