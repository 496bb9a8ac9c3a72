/*
 * Shows the active profile as a tool button: a row of child widgets (icon, cut-off name, chevron)
 * drawn over a bezel that the style paints without its own menu arrow, text or icon. A
 * ModelRefresh bound to the app state calls refresh() on the main queue whenever the model
 * changes, and palette or style changes call it too. refresh() updates the label, then clears and
 * refills the whole menu, so no action survives from one refresh to the next. Each menu row's
 * image is a check-mark column beside the profile icon, and a proxy style widens the menu's icon
 * column to fit it. Choosing a row selects that profile in the model, and the last action opens
 * the Manage Profiles sheet.
 */
#include "ui/features/profile_switcher.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionToolButton>

#include "app/app_state.hpp"
#include "ui/features/profile_icon_view.hpp"
#include "ui/features/profile_manager_sheet.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {
namespace {

constexpr int kIconSize = 13;
constexpr int kLabelSpacing = 6;
constexpr int kChevronSize = 9;
constexpr QMargins kButtonMargins(8, 3, 8, 3);
// A menu row's image: the check mark column, a gap, then the profile icon.
constexpr int kRowImageGap = 6;
// The row image is 13 + 6 + 13 = 32 logical pixels wide and 13 high.
constexpr int kRowImageWidth = kIconSize + kRowImageGap + kIconSize;
// Row images are drawn at 2 device pixels per logical pixel, so a 32×13 image holds 64×26 pixels.
constexpr qreal kRowImageRatio = 2.0;

// Makes room in the menu's icon column for a check mark beside each profile icon.
class ProfileMenuStyle final : public QProxyStyle {
 public:
  // The proxy gets a fresh style built from the application style's name, so it owns its own base
  // style rather than taking the application's.
  ProfileMenuStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // The menu sizes its icon column from this metric, so every action icon gets 32 logical
    // pixels: room for the check mark and the profile icon.
    if (metric == PM_SmallIconSize) return kRowImageWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// Draws on a transparent 64×26 pixmap. The check mark fills the first 13×13 only for the active
// profile, and the profile icon always sits at x = 19, so the icons line up whether or not a row
// is checked.
QPixmap rowImage(bool active, std::string_view iconName, const QColor& color,
                 const ImageLookup& lookup) {
  QPixmap image(QSize(kRowImageWidth, kIconSize) * kRowImageRatio);
  image.setDevicePixelRatio(kRowImageRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (active)
    SymbolRegistry::paint(painter, QRectF(0, 0, kIconSize, kIconSize), "checkmark", color);
  painter.drawPixmap(QPointF(kIconSize + kRowImageGap, 0),
                     profileIconPixmap(iconName, kIconSize, color, lookup, kRowImageRatio));
  return image;
}

// The Normal image uses the text colour and the Active image, used for the selected row, uses the
// highlighted-text colour, so the symbols follow the highlight bar.
QIcon rowIcon(bool active, std::string_view iconName, const QPalette& palette,
              const ImageLookup& lookup) {
  QIcon icon;
  icon.addPixmap(rowImage(active, iconName, palette.color(QPalette::Text), lookup), QIcon::Normal);
  icon.addPixmap(rowImage(active, iconName, palette.color(QPalette::HighlightedText), lookup),
                 QIcon::Active);
  return icon;
}

// Menu texts are shown as given: an ampersand is no mnemonic marker.
QString menuText(const std::string& text) {
  // For example, the name "A&B" becomes "A&&B", which the menu shows as A&B with no underlined
  // letter.
  return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

ProfileSwitcher::ProfileSwitcher(ContentView& root, QWidget* parent)
    : QToolButton(parent), root_(root) {
  setObjectName(QStringLiteral("features.profileSwitcher"));
  // InstantPopup opens the menu on any press of the button, with no separate arrow area to hit.
  setPopupMode(QToolButton::InstantPopup);
  setFocusPolicy(Qt::StrongFocus);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("features.profileMenu"));
  // The window's theme reaches the menu as it reaches the window's own views.
  menu_->setAttribute(Qt::WA_WindowPropagation);
  // QWidget::setStyle does not take ownership, so the proxy is parented to the menu and is deleted
  // with it.
  auto* menuStyle = new ProfileMenuStyle;
  menuStyle->setParent(menu_);
  menu_->setStyle(menuStyle);
  setMenu(menu_);

  label_ = new QWidget(this);
  label_->setObjectName(QStringLiteral("features.profileSwitcher.label"));
  // The label has a fixed width, so the button keeps its size whatever the length of the active
  // profile's name.
  label_->setFixedWidth(labelWidth);
  // Clicks pass through the label and its children to the button, so the whole face opens the
  // menu.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(label_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kLabelSpacing);
  icon_ = new ProfileIconView(root_.imageLookup(), kIconSize);
  icon_->setObjectName(QStringLiteral("features.profileSwitcher.icon"));
  name_ = new QLabel;
  name_->setObjectName(QStringLiteral("features.profileSwitcher.name"));
  // A profile name is always shown literally, never read as rich text.
  name_->setTextFormat(Qt::PlainText);
  chevron_ = new SymbolView("chevron.up.chevron.down", kChevronSize);
  row->addWidget(icon_);
  row->addWidget(name_);
  row->addWidget(chevron_);
  row->addStretch(1);
  // The button's own layout holds the label inside the margins, and sizeHint() reads this layout.
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(kButtonMargins);
  frame->addWidget(label_);

  refresh_ = std::make_unique<ModelRefresh>(root_.mainQueue(), [this] { refresh(); });
  refresh_->observe(root_.appState());
  // refresh_ is set before this first call, which fills the label and the menu from the current
  // model.
  refresh();
}

ProfileSwitcher::~ProfileSwitcher() = default;

QSize ProfileSwitcher::sizeHint() const {
  // The hint is the fixed 170-wide label plus 8 + 8 horizontal margins, so 186 wide, and the
  // label's height plus 3 + 3.
  return layout()->sizeHint();
}

void ProfileSwitcher::paintEvent(QPaintEvent* /*event*/) {
  // The button's bezel only: the label is drawn by its children, and the chevron
  // stands for the menu arrow.
  QPainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // With these flags cleared, the style draws no drop-down arrow or split arrow section.
  option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
  option.text.clear();
  option.icon = QIcon();
  style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
}

void ProfileSwitcher::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The chevron colour and the menu's row images are taken from the palette when refresh() runs,
  // so a palette or style change needs a redraw. Such events arriving before refresh_ exists in
  // the constructor are skipped.
  const bool redraw =
      event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
  if (redraw && refresh_) refresh();
}

void ProfileSwitcher::refresh() {
  refreshLabel();
  refreshMenu();
}

void ProfileSwitcher::refreshLabel() {
  const AppState& state = root_.appState();
  const MouseProfile* active = state.activeMouseProfile();
  icon_->setVisible(active != nullptr);
  if (active != nullptr) icon_->setIconName(active->icon());

  chevron_->setColor(secondaryTextColor(palette()));
  // The name gets 170 − 9 − 6 = 155 pixels, and with the icon shown 155 − 13 − 6 = 136.
  int nameWidth = labelWidth - kChevronSize - kLabelSpacing;
  // isVisibleTo reads the visibility flag set just above, even while the button itself is not yet
  // on screen.
  if (icon_->isVisibleTo(label_)) nameWidth -= kIconSize + kLabelSpacing;
  const QString name = QString::fromStdString(state.activeMouseProfileName());
  // A name wider than its room is cut at the end with an ellipsis. The maximum width stops the
  // layout from giving the label more than that room.
  name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, nameWidth));
  name_->setMaximumWidth(nameWidth);
}

void ProfileSwitcher::refreshMenu() {
  const AppState& state = root_.appState();
  // clear() removes and deletes the previous actions together with their connections, so each
  // refresh builds the menu anew.
  menu_->clear();
  for (const MouseProfile& profile : *state.mouseProfiles) {
    // Only the row whose id equals the active profile's id gets the check mark.
    const bool active = profile.id == *state.activeMouseProfileID;
    QAction* action = menu_->addAction(
        rowIcon(active, profile.icon(), palette(), root_.imageLookup()), menuText(profile.name));
    action->setObjectName(QStringLiteral("features.profileMenu.") +
                          QString::fromStdString(profile.id.toString()));
    // The id is captured by value because profile refers into the model's list.
    const Uuid id = profile.id;
    connect(action, &QAction::triggered, this,
            [this, id] { root_.appState().selectMouseProfile(id); });
  }
  menu_->addSeparator();
  QAction* manage = menu_->addAction(QStringLiteral("Manage Profiles..."));
  manage->setObjectName(QStringLiteral("features.manageProfiles"));
  // openProfileManager prepares the sheet for the active profile before opening it.
  connect(manage, &QAction::triggered, this, [this] { openProfileManager(root_); });
}

}  // namespace clikora::ui
