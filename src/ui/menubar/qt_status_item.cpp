/*
 * Implements the platform status item with one QMenu mirrored from model_.entries and a
 * QSystemTrayIcon, which is made only once TrayHost reports a tray host. setMenu, updateEntry,
 * insertEntry and removeEntry all go through setEntriesIn, updateIn, insertIn and removeIn. These
 * keep each menu's actions index-aligned with its entries vector at every level, and keep an
 * action while its entry's kind stays the same. applyEntry sets an action's text, icon, check
 * state and the triggered handler that runs the entry's action. An application event filter
 * redraws the tray icon and the menu images when the palette changes. Menu show, hover and hide,
 * and tray clicks, are passed to the weak listener.
 */
#include "ui/menubar/qt_status_item.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <utility>

#include "ui/symbols/bundle_images.hpp"
#include "ui/symbols/image_resizing.hpp"
#include "ui/symbols/symbol_registry.hpp"

namespace clikora::ui {
namespace {

using platform::StatusMenuEntry;
using platform::StatusMenuEntryKind;
using platform::StatusMenuImage;

// Profile images are drawn at 14 points, symbols at the menu's usual 16; both
// with an outline of a point, so that a host's menu of either colour shows them.
constexpr QSize kResourceImageSize(14, 14);
// Sizes are in points. At a pixel ratio of 2, a symbol is drawn on a 32 by 32 pixel image and the
// outline is 3 px wide.
constexpr QSize kSymbolImageSize(16, 16);
constexpr qreal kImagePixelRatio = 2.0;
constexpr qreal kImageOutline = 1.5;

// The colours are read from the application palette at call time, so after a palette change they
// follow the new palette.
OutlineColors currentColors() {
  return OutlineColors::forPalette(QApplication::palette());
}

// Menu texts are shown as given: an ampersand is no mnemonic marker.
QString menuText(QString text) {
  // For example, "R&D" becomes "R&&D", which Qt shows as "R&D".
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
QString menuText(const std::string& text) {
  return menuText(QString::fromStdString(text));
}

// `image` (its shape) in the outline colours, with room for the outline around it.
QIcon outlinedIcon(const QImage& image, QSize size) {
  // The margin is 1.5 × 2 = 3 px, the outline's width in pixels.
  const int margin = static_cast<int>(kImageOutline * kImagePixelRatio);
  // For the symbol size: 16 × 2 gives a transparent 32 by 32 canvas.
  QImage padded(size * kImagePixelRatio, QImage::Format_ARGB32_Premultiplied);
  padded.fill(Qt::transparent);
  // The shape is scaled into the canvas minus both margins, keeping its aspect. A square source
  // becomes 26 by 26 px and lands at (3, 3).
  QImage glyph = image.scaled(padded.size() - QSize(2 * margin, 2 * margin), Qt::KeepAspectRatio,
                              Qt::SmoothTransformation);
  // With a ratio of 1, the glyph is drawn pixel for pixel onto the padded canvas.
  glyph.setDevicePixelRatio(1);
  {
    // The painter is scoped so that it finishes on the canvas before the canvas is outlined.
    QPainter painter(&padded);
    painter.drawImage(
        QPoint((padded.width() - glyph.width()) / 2, (padded.height() - glyph.height()) / 2),
        glyph);
  }
  QImage result = outlinedImage(padded, currentColors(), kImageOutline * kImagePixelRatio);
  // A ratio of 2 makes the 32 px result show at 16 points.
  result.setDevicePixelRatio(kImagePixelRatio);
  return QIcon(QPixmap::fromImage(result));
}

// Whether two entries show the same (their children aside); the actions they run
// follow from what they show.
bool looksTheSame(const StatusMenuEntry& shown, const StatusMenuEntry& next) {
  // Children are left out; submenus are compared entry by entry in setEntriesIn. The entry's
  // action callback is not compared.
  return shown.kind == next.kind && shown.title == next.title && shown.tag == next.tag &&
         shown.representedID == next.representedID && shown.checked == next.checked &&
         shown.enabled == next.enabled && shown.shortcut == next.shortcut &&
         shown.image == next.image && shown.device == next.device;
}

}  // namespace

QtStatusItem::QtStatusItem() {
  menu_.setObjectName(QStringLiteral("statusMenu"));
  // Both the menu opening and any hover report statusMenuWillOpen, so the listener may hear it
  // many times while the menu stays open.
  connect(&menu_, &QMenu::aboutToShow, this, &QtStatusItem::menuActivity);
  connect(&menu_, &QMenu::hovered, this, &QtStatusItem::menuActivity);
  connect(&menu_, &QMenu::aboutToHide, this, [this] {
    // Nothing is sent once the listener has been destroyed.
    if (auto listener = listener_.lock()) listener->statusMenuDidClose();
  });
  // A new application palette (the app's theme) is announced to the application.
  QCoreApplication::instance()->installEventFilter(this);
  // An item already on D-Bus registers itself with a new watcher (Qt does that);
  // one on XEmbed, or none yet, is made now.
  connect(&host_, &TrayHost::statusNotifierHostAppeared, this, [this] {
    if (!tray_ || menu_.platformMenu() == nullptr) makeTrayIcon();
  });
  connect(&host_, &TrayHost::xembedTrayAppeared, this, [this] {
    if (!tray_) makeTrayIcon();
  });
  // Only an XEmbed tray is known this early; the bus answers later.
  if (host_.exists()) makeTrayIcon();
}

// The icon is hidden and its menu detached before the icon is destroyed.
QtStatusItem::~QtStatusItem() {
  if (!tray_) return;
  tray_->hide();
  tray_->setContextMenu(nullptr);
  tray_.reset();
}

void QtStatusItem::makeTrayIcon() {
  // A previous icon is hidden and detached from the shared menu before the assignment below
  // destroys it.
  if (tray_) {
    tray_->hide();
    tray_->setContextMenu(nullptr);
  }
  tray_ = std::make_unique<QSystemTrayIcon>();
  // Every new icon gets its own activation connection.
  connect(tray_.get(), &QSystemTrayIcon::activated, this, &QtStatusItem::activated);
  tray_->setIcon(currentIcon());
  tray_->setToolTip(toolTipText());
  tray_->setContextMenu(&menu_);
  tray_->show();
}

bool QtStatusItem::isShownByHost() const {
  return host_.exists();
}

void QtStatusItem::activated(QSystemTrayIcon::ActivationReason reason) {
  // Only a plain trigger click is handled; context, double and middle clicks are ignored here.
  if (reason != QSystemTrayIcon::Trigger) return;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    menu_.popup(QCursor::pos());
  } else if (auto listener = listener_.lock()) {
    listener->statusItemActivated();
  }
}

void QtStatusItem::menuActivity() {
  if (auto listener = listener_.lock()) listener->statusMenuWillOpen();
}

bool QtStatusItem::eventFilter(QObject* watched, QEvent* event) {
  // Only palette changes of the application object are handled. The base call's result is
  // returned, so no event is swallowed.
  if (watched == QCoreApplication::instance() &&
      event->type() == QEvent::ApplicationPaletteChange) {
    if (tray_) tray_->setIcon(currentIcon());
    // Menu images have the outline colours baked in, so they are rebuilt too.
    refreshImagesIn(menu_, model_.entries);
  }
  return QObject::eventFilter(watched, event);
}

// Relies on the menu's actions lining up index for index with the entries, as insertIn and
// removeIn keep them. The method recurses into each submenu's children.
void QtStatusItem::refreshImagesIn(QMenu& menu, const std::vector<StatusMenuEntry>& entries) {
  const QList<QAction*> actions = menu.actions();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    QAction* action = actions.at(static_cast<qsizetype>(index));
    if (entries[index].image) action->setIcon(imageIcon(*entries[index].image));
    if (auto* submenu = action->menu<QMenu*>()) refreshImagesIn(*submenu, entries[index].children);
  }
}

QIcon QtStatusItem::currentIcon() const {
  return StatusIconPainter::trayIcon(active_, currentColors());
}

void QtStatusItem::setIcon(platform::StatusIcon icon) {
  // An unchanged active state causes no redraw.
  if (active_ == icon.active) return;
  active_ = icon.active;
  // Without a tray icon the state is only stored; makeTrayIcon uses it later through currentIcon.
  if (tray_) tray_->setIcon(currentIcon());
}

void QtStatusItem::setTitle(std::string title) {
  title_ = QString::fromStdString(title);
  refreshToolTip();
}

void QtStatusItem::setToolTip(std::string toolTip) {
  toolTip_ = QString::fromStdString(toolTip);
  refreshToolTip();
}

QString QtStatusItem::toolTipText() const {
  // For example, tool tip "Idle" with title "5 ms" gives "Idle\n5 ms". An empty title leaves the
  // tool tip alone.
  return title_.isEmpty() ? toolTip_ : toolTip_ + QLatin1Char('\n') + title_;
}

void QtStatusItem::refreshToolTip() {
  const QString text = toolTipText();
  // The text is passed on only when it differs from what the icon shows.
  if (tray_ && tray_->toolTip() != text) tray_->setToolTip(text);
}

QString QtStatusItem::deviceRowText(const platform::StatusMenuDeviceReadout& readout,
                                    const QFont& font) {
  const QFontMetrics metrics(font);
  // The read-outs are what the row is for: they are never cut. The name gives way
  // first, cut in its middle, so its maker and its model's end both stay.
  const QString summary = QString::fromStdString(platform::deviceReadoutSummary(readout));
  // Without a shown name, the row is the summary alone, uncut.
  if (!readout.showsName) return summary;
  const QString name = QString::fromStdString(readout.name);
  // With no summary, the name alone is cut to at most 150 px.
  if (summary.isEmpty()) return metrics.elidedText(name, Qt::ElideMiddle, deviceNameWidth);
  const QString readouts = QStringLiteral(" \u2014 ") + summary;
  // Worked example: read-outs 200 px wide leave 160 px, clamped to 150. Read-outs 300 px wide
  // leave 60 px, raised to 90, so the row is 390 px wide.
  const int room = deviceRowWidth - metrics.horizontalAdvance(readouts);
  const int nameWidth = std::clamp(room, minimumDeviceNameWidth, deviceNameWidth);
  return metrics.elidedText(name, Qt::ElideMiddle, nameWidth) + readouts;
}

bool QtStatusItem::canShowImage(const StatusMenuImage& image) const {
  // Resource images are looked up in BundleImages; any other source is looked up in
  // SymbolRegistry.
  return image.source == StatusMenuImage::Source::resource ? BundleImages::contains(image.name)
                                                           : SymbolRegistry::contains(image.name);
}

QIcon QtStatusItem::imageIcon(const StatusMenuImage& image) const {
  if (image.source == StatusMenuImage::Source::symbol) {
    // The symbol is rendered black at 32 by 32 px. Only its shape matters, because outlinedIcon
    // recolours it.
    const QPixmap symbol =
        SymbolRegistry::pixmap(image.name, kSymbolImageSize * kImagePixelRatio, Qt::black);
    // An unknown symbol gives a null icon, so no image is shown.
    if (symbol.isNull()) return {};
    return outlinedIcon(symbol.toImage(), kSymbolImageSize);
  }
  // A profile image is a template: its shape, stretched to the menu's square.
  const auto picture = BundleImages::image(image.name, QSize(), kImagePixelRatio);
  if (!picture) return {};
  // The picture is resized to 14 by 14 points and made a black template before the outline is
  // added.
  return outlinedIcon(
      templateImage(resizedImage(*picture, QSizeF(kResourceImageSize), kImagePixelRatio),
                    Qt::black),
      kResourceImageSize);
}

QAction* QtStatusItem::makeAction(QMenu& parent, const StatusMenuEntry& entry) {
  QAction* action = nullptr;
  if (entry.kind == StatusMenuEntryKind::submenu) {
    // The submenu belongs to its parent menu. The group created with it as parent is what
    // applyEntry later finds to make the submenu's commands exclusive.
    auto* submenu = new QMenu(&parent);
    // A submenu's choices exclude each other, as the profiles do.
    new QActionGroup(submenu);
    // Activity in a submenu also counts as the menu being open.
    connect(submenu, &QMenu::aboutToShow, this, &QtStatusItem::menuActivity);
    connect(submenu, &QMenu::hovered, this, &QtStatusItem::menuActivity);
    // The entry's action is the submenu's own menuAction, so removeIn deletes the submenu itself.
    action = submenu->menuAction();
  } else {
    action = new QAction(&parent);
    // A separator is a plain action flagged as a separator.
    action->setSeparator(entry.kind == StatusMenuEntryKind::separator);
  }
  applyEntry(parent, *action, entry);
  return action;
}

void QtStatusItem::applyEntry(QMenu& parent, QAction& action, const StatusMenuEntry& entry) {
  // Earlier triggered handlers are dropped first, so re-applying an entry never stacks handlers.
  QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
  action.setEnabled(entry.enabled);
  // An entry without an image clears any earlier icon.
  action.setIcon(entry.image ? imageIcon(*entry.image) : QIcon());
  switch (entry.kind) {
    case StatusMenuEntryKind::separator:
      return;
    case StatusMenuEntryKind::deviceRow:
      // A row only shows facts: enabled, so it reads as plainly as the rest.
      action.setText(menuText(deviceRowText(entry.device, menu_.font())));
      // This overrides the enabled state set from the entry above.
      action.setEnabled(true);
      return;
    case StatusMenuEntryKind::submenu:
      // Its choices are kept in place by setEntriesIn().
      action.setText(menuText(entry.title));
      return;
    case StatusMenuEntryKind::toggle:
    case StatusMenuEntryKind::command:
      break;
  }
  action.setText(menuText(entry.title));
  // Only a group that is a direct child counts, which is the one makeAction creates for a submenu.
  // The top menu has none, so its commands are never exclusive choices.
  auto* group = parent.findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
  const bool choice = group != nullptr && entry.kind == StatusMenuEntryKind::command;
  // A top-level command with checked false stays uncheckable. A checked command, or any command in
  // a submenu, is checkable.
  action.setCheckable(entry.kind == StatusMenuEntryKind::toggle || entry.checked || choice);
  // Actions that are not choices leave any group they were in.
  action.setActionGroup(choice ? group : nullptr);
  action.setChecked(entry.checked);
  // The model decides the check mark: Qt's own toggle is undone, and the action
  // hears the state the user asked for.
  const bool checked = entry.checked;
  // The check state and the callback are captured by value, so later changes to the entry do not
  // affect this handler.
  const StatusMenuEntry::Action run = entry.action;
  QObject::connect(&action, &QAction::triggered, &action, [&action, checked, run] {
    if (action.isCheckable()) action.setChecked(checked);
    // The callback hears the opposite of the state shown: a checked toggle calls run(false).
    if (run) run(!checked);
  });
}

void QtStatusItem::setEntriesIn(QMenu& menu, std::vector<StatusMenuEntry>& entries,
                                std::vector<StatusMenuEntry> fresh) {
  // Updates the slots both lists share, appends any extra fresh entries, then trims from the end.
  // With 3 shown and 5 fresh, slots 0 to 2 are updated and 3 and 4 inserted. With 5 shown and 2
  // fresh, slots 0 and 1 are updated, then 4 and 3 removed.
  for (std::size_t index = 0; index < fresh.size(); ++index) {
    if (index < entries.size()) {
      updateIn(menu, entries, index, std::move(fresh[index]));
    } else {
      insertIn(menu, entries, index, std::move(fresh[index]));
    }
  }
  while (entries.size() > fresh.size()) removeIn(menu, entries, entries.size() - 1);
}

void QtStatusItem::updateIn(QMenu& menu, std::vector<StatusMenuEntry>& entries, std::size_t index,
                            StatusMenuEntry entry) {
  // An out-of-range index is ignored.
  if (index >= entries.size()) return;
  // A change of kind needs a new action, because a submenu's action differs from a plain one.
  if (entries[index].kind != entry.kind) {
    removeIn(menu, entries, index);
    insertIn(menu, entries, index, std::move(entry));
    return;
  }
  QAction* action = menu.actions().at(static_cast<qsizetype>(index));
  // The children are taken out so that only the entry's own look is compared and applied; they are
  // merged afterwards.
  std::vector<StatusMenuEntry> children = std::exchange(entry.children, {});
  // An entry that looks the same is left alone: the host hears of real changes only.
  if (!looksTheSame(entries[index], entry)) applyEntry(menu, *action, entry);
  // The stored children, which match the submenu's current actions, are kept so that setEntriesIn
  // diffs the fresh ones against them.
  entry.children = std::move(entries[index].children);
  entries[index] = std::move(entry);
  if (auto* submenu = action->menu<QMenu*>())
    setEntriesIn(*submenu, entries[index].children, std::move(children));
}

void QtStatusItem::insertIn(QMenu& menu, std::vector<StatusMenuEntry>& entries, std::size_t index,
                            StatusMenuEntry entry) {
  // An index past the end appends.
  index = std::min(index, entries.size());
  const QList<QAction*> actions = menu.actions();
  // A null `before` makes insertAction append.
  QAction* before = index < static_cast<std::size_t>(actions.size())
                        ? actions.at(static_cast<qsizetype>(index))
                        : nullptr;
  // The entry is stored with no children. setEntriesIn then fills the new submenu from them one by
  // one.
  std::vector<StatusMenuEntry> children = std::exchange(entry.children, {});
  QAction* action = makeAction(menu, entry);
  menu.insertAction(before, action);
  const auto offset = static_cast<std::ptrdiff_t>(index);
  entries.insert(entries.begin() + offset, std::move(entry));
  if (auto* submenu = action->menu<QMenu*>())
    setEntriesIn(*submenu, entries[index].children, std::move(children));
}

void QtStatusItem::removeIn(QMenu& menu, std::vector<StatusMenuEntry>& entries, std::size_t index) {
  if (index >= entries.size()) return;
  QAction* action = menu.actions().at(static_cast<qsizetype>(index));
  menu.removeAction(action);
  if (auto* submenu = action->menu<QMenu*>()) {
    // Deleting the submenu also deletes its menuAction. Deletion is deferred either way, so an
    // action removed from within its own triggered handler survives until the handler returns.
    submenu->deleteLater();
  } else {
    action->deleteLater();
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void QtStatusItem::setMenu(platform::StatusMenu menu) {
  // The new menu is diffed against the current model rather than rebuilt, so unchanged actions
  // stay.
  setEntriesIn(menu_, model_.entries, std::move(menu.entries));
}

void QtStatusItem::updateEntry(std::size_t index, StatusMenuEntry entry) {
  updateIn(menu_, model_.entries, index, std::move(entry));
}

void QtStatusItem::insertEntry(std::size_t index, StatusMenuEntry entry) {
  insertIn(menu_, model_.entries, index, std::move(entry));
}

void QtStatusItem::removeEntry(std::size_t index) {
  removeIn(menu_, model_.entries, index);
}

}  // namespace clikora::ui
