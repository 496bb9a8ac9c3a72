#include "ui/widgets/link_row.hpp"

#include <QDesktopServices>
#include <utility>

namespace clikora::ui {

UrlOpener desktopUrlOpener() {
  return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QUrl absoluteUrl(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {};
  return url;
}

LinkRow::LinkRow(const QString& title, std::string icon, QString url, UrlOpener opener,
                 QWidget* parent)
    : ChevronRow(title, std::move(icon), parent),
      url_(std::move(url)),
      opener_(opener ? std::move(opener) : desktopUrlOpener()) {
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

void LinkRow::open() const {
  const QUrl url = absoluteUrl(url_);
  if (url.isValid()) opener_(url);
}

}  // namespace clikora::ui
