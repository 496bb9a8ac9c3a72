#pragma once

#include <QUrl>
#include <functional>
#include <string>

#include "ui/widgets/chevron_row.hpp"

namespace clikora::ui {

// Opens a web address; false when it could not be handed to a browser. The
// default hands it to the desktop's browser.
using UrlOpener = std::function<bool(const QUrl& url)>;
[[nodiscard]] UrlOpener desktopUrlOpener();

// Opens a valid `url` with `opener`. When it cannot be opened, an alert over
// `from`'s window says so and shows the address, selectable so it can be copied.
void openLink(const UrlOpener& opener, const QUrl& url, QWidget& from);

// A row that opens a web address: a symbol in the accent colour, the title, and a
// chevron at the trailing edge. A click anywhere in the row opens the address
// once (see openLink); an address that is not a valid absolute URL does nothing.
class LinkRow final : public ChevronRow {
  Q_OBJECT

 public:
  LinkRow(const QString& title, std::string icon, QString url, UrlOpener opener = {},
          QWidget* parent = nullptr);

  [[nodiscard]] const QString& url() const { return url_; }

 private:
  void open();

  QString url_;
  UrlOpener opener_;
};

// The URL an address text stands for; invalid when the text is no absolute URL.
[[nodiscard]] QUrl absoluteUrl(const QString& text);

}  // namespace clikora::ui
