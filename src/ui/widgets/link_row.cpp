/*
 * Turns a row click into opening a web address. The constructor connects clicked to open, which
 * parses the stored text with absoluteUrl and hands the result and the opener to openLink.
 * openLink does nothing for an invalid URL or an empty opener. When the opener returns false, it
 * shows a window-modal warning that holds the address. An empty opener passed to the constructor
 * is replaced by the desktop one.
 */
#include "ui/widgets/link_row.hpp"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <utility>

#include "ui/widgets/alert.hpp"

namespace clikora::ui {

namespace {

// With no browser to hand the address to, the user still gets it: a window-modal
// alert over `from`'s window shows it, selectable so that it can be copied.
void showUnopenedLinkAlert(const QUrl& url, QWidget& from) {
  const QString message =
      QStringLiteral("No browser could open this address. Copy it from here:\n\n") + url.toString();
  QMessageBox* alert =
      makeAlert(from.window(), QMessageBox::Warning, QStringLiteral("Couldn\u2019t Open Link"),
                message, QStringLiteral("linkAlert"));
  // The label whose text matches the message becomes selectable; other labels in the box keep
  // their flags.
  for (QLabel* label : alert->findChildren<QLabel*>()) {
    if (label->text() == message)
      label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  // open() shows the alert window-modal without blocking this call.
  alert->open();
}

}  // namespace

UrlOpener desktopUrlOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QUrl absoluteUrl(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {};
  return url;
}

void openLink(const UrlOpener& opener, const QUrl& url, QWidget& from) {
  if (!url.isValid() || !opener) return;
  if (!opener(url)) showUnopenedLinkAlert(url, from);
}

LinkRow::LinkRow(const QString& title, std::string icon, QString url, UrlOpener opener,
                 QWidget* parent)
    : ChevronRow(title, std::move(icon), parent),
      url_(std::move(url)),
      opener_(opener ? std::move(opener) : desktopUrlOpener()) {
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

void LinkRow::open() {
  openLink(opener_, absoluteUrl(url_), *this);
}

}  // namespace clikora::ui
