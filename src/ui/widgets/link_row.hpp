#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <functional>
#include <string>

namespace clikora::ui {

// Opens a web address; the default hands it to the desktop's browser.
using UrlOpener = std::function<void(const QUrl& url)>;
[[nodiscard]] UrlOpener desktopUrlOpener();

// A row that opens a web address: a symbol in the accent colour, the title, and a
// chevron at the trailing edge. A click anywhere in the row opens the address
// once; an address that is not a valid absolute URL does nothing.
class LinkRow final : public QAbstractButton {
  Q_OBJECT

 public:
  LinkRow(const QString& title, std::string icon, QString url, UrlOpener opener = {},
          QWidget* parent = nullptr);

  [[nodiscard]] const QString& url() const { return url_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] bool hitButton(const QPoint& position) const override;

 private:
  void open() const;

  std::string icon_;
  QString url_;
  UrlOpener opener_;
};

// The URL an address text stands for; invalid when the text is no absolute URL.
[[nodiscard]] QUrl absoluteUrl(const QString& text);

}  // namespace clikora::ui
