#include "ui/menubar/qt_status_item.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

#include "ui/menubar/status_icon.hpp"
#include "ui/symbols/bundle_images.hpp"
#include "ui/symbols/image_resizing.hpp"
#include "ui/symbols/symbol_registry.hpp"

namespace clikora::ui {
namespace {

using platform::StatusMenuEntry;
using platform::StatusMenuEntryKind;
using platform::StatusMenuImage;

// Profile images are drawn at 14 points, symbols at the menu's usual 16.
constexpr QSize kResourceImageSize(14, 14);
constexpr QSize kSymbolImageSize(16, 16);
constexpr qreal kImagePixelRatio = 2.0;

QColor textColor() {
  return QApplication::palette().color(QPalette::WindowText);
}

// Menu texts are shown as given: an ampersand is no mnemonic marker.
QString menuText(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

QtStatusItem::QtStatusItem() {
  tray_.setIcon(StatusIconPainter::icon(active_, textColor()));
  tray_.show();
}

QtStatusItem::~QtStatusItem() {
  tray_.hide();
  tray_.setContextMenu(nullptr);
  delete menu_.data();
}

void QtStatusItem::setIcon(platform::StatusIcon icon) {
  active_ = icon.active;
  tray_.setIcon(StatusIconPainter::icon(active_, textColor()));
}

void QtStatusItem::setTitle(std::string title) {
  title_ = QString::fromStdString(title);
  refreshToolTip();
}

void QtStatusItem::setToolTip(std::string toolTip) {
  toolTip_ = QString::fromStdString(toolTip);
  refreshToolTip();
}

void QtStatusItem::refreshToolTip() {
  tray_.setToolTip(title_.isEmpty() ? toolTip_ : toolTip_ + QLatin1Char('\n') + title_);
}

QString QtStatusItem::deviceRowText(const platform::StatusMenuDeviceReadout& readout) {
  const QString summary = QString::fromStdString(platform::deviceReadoutSummary(readout));
  if (!readout.showsName) return summary;
  const QString name = QString::fromStdString(readout.name);
  return summary.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + summary;
}

bool QtStatusItem::canShowImage(const StatusMenuImage& image) const {
  return image.source == StatusMenuImage::Source::resource ? BundleImages::contains(image.name)
                                                           : SymbolRegistry::contains(image.name);
}

QIcon QtStatusItem::imageIcon(const StatusMenuImage& image) const {
  if (image.source == StatusMenuImage::Source::symbol)
    return SymbolRegistry::icon(image.name, textColor(), kSymbolImageSize);
  // A profile image is a template: stretched to the menu's square and drawn in
  // the text colour, as the window's profile icons are.
  const auto picture = BundleImages::image(image.name, QSize(), kImagePixelRatio);
  if (!picture) return {};
  return QIcon(QPixmap::fromImage(templateImage(
      resizedImage(*picture, QSizeF(kResourceImageSize), kImagePixelRatio), textColor())));
}

QAction* QtStatusItem::makeAction(QMenu& parent, const StatusMenuEntry& entry) {
  QAction* action = nullptr;
  if (entry.kind == StatusMenuEntryKind::submenu) {
    action = (new QMenu(&parent))->menuAction();
  } else {
    action = new QAction(&parent);
    action->setSeparator(entry.kind == StatusMenuEntryKind::separator);
  }
  applyEntry(*action, entry);
  return action;
}

void QtStatusItem::applyEntry(QAction& action, const StatusMenuEntry& entry) {
  QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
  action.setEnabled(entry.enabled);
  action.setIcon(entry.image ? imageIcon(*entry.image) : QIcon());
  switch (entry.kind) {
    case StatusMenuEntryKind::separator:
      return;
    case StatusMenuEntryKind::deviceRow:
      action.setText(deviceRowText(entry.device).replace(QLatin1Char('&'), QStringLiteral("&&")));
      action.setEnabled(false);
      return;
    case StatusMenuEntryKind::submenu:
      action.setText(menuText(entry.title));
      if (auto* submenu = action.menu<QMenu*>()) {
        submenu->clear();
        fillMenu(*submenu, entry.children);
      }
      return;
    case StatusMenuEntryKind::toggle:
    case StatusMenuEntryKind::command:
      break;
  }
  action.setText(menuText(entry.title));
  action.setCheckable(entry.kind == StatusMenuEntryKind::toggle || entry.checked);
  action.setChecked(entry.checked);
  if (entry.shortcut) {
    const auto key = static_cast<Qt::Key>(QChar(entry.shortcut->key).toUpper().unicode());
    action.setShortcut(QKeySequence(Qt::CTRL | key));
    action.setShortcutVisibleInContextMenu(true);
  } else {
    action.setShortcut({});
  }
  // The model decides the check mark: Qt's own toggle is undone, and the action
  // hears the state the user asked for.
  const bool checked = entry.checked;
  const StatusMenuEntry::Action run = entry.action;
  QObject::connect(&action, &QAction::triggered, &action, [&action, checked, run] {
    if (action.isCheckable()) action.setChecked(checked);
    if (run) run(!checked);
  });
}

void QtStatusItem::fillMenu(QMenu& menu, const std::vector<StatusMenuEntry>& entries) {
  for (const StatusMenuEntry& entry : entries) menu.addAction(makeAction(menu, entry));
}

void QtStatusItem::setMenu(platform::StatusMenu menu) {
  QPointer<QMenu> previous = menu_;
  model_ = std::move(menu);
  menu_ = new QMenu;
  actions_.clear();
  for (const StatusMenuEntry& entry : model_.entries) {
    actions_.push_back(makeAction(*menu_, entry));
    menu_->addAction(actions_.back());
  }
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    if (auto listener = listener_.lock()) listener->statusMenuWillOpen();
  });
  connect(menu_, &QMenu::aboutToHide, this, [this] {
    if (auto listener = listener_.lock()) listener->statusMenuDidClose();
  });
  tray_.setContextMenu(menu_);
  if (previous) {
    // It may be sending the signal that led here: it goes once that is over.
    previous->disconnect(this);
    previous->deleteLater();
  }
}

void QtStatusItem::updateEntry(std::size_t index, StatusMenuEntry entry) {
  if (index >= actions_.size() || !menu_) return;
  if (model_.entries[index].kind == entry.kind) {
    applyEntry(*actions_[index], entry);
    model_.entries[index] = std::move(entry);
    return;
  }
  removeEntry(index);
  insertEntry(index, std::move(entry));
}

void QtStatusItem::insertEntry(std::size_t index, StatusMenuEntry entry) {
  if (!menu_) return;
  index = std::min(index, actions_.size());
  QAction* before = index < actions_.size() ? actions_[index] : nullptr;
  QAction* action = makeAction(*menu_, entry);
  menu_->insertAction(before, action);
  const auto offset = static_cast<std::ptrdiff_t>(index);
  actions_.insert(actions_.begin() + offset, action);
  model_.entries.insert(model_.entries.begin() + offset, std::move(entry));
}

void QtStatusItem::removeEntry(std::size_t index) {
  if (index >= actions_.size() || !menu_) return;
  QAction* action = actions_[index];
  menu_->removeAction(action);
  if (auto* submenu = action->menu<QMenu*>()) {
    submenu->deleteLater();
  } else {
    action->deleteLater();
  }
  const auto offset = static_cast<std::ptrdiff_t>(index);
  actions_.erase(actions_.begin() + offset);
  model_.entries.erase(model_.entries.begin() + offset);
}

}  // namespace clikora::ui
