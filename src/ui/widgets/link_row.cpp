#include "ui/widgets/link_row.hpp"

#include <QDesktopServices>
#include <QPainter>

#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kVerticalPadding = 12;
constexpr int kIconWidth = 22;
constexpr int kSpacing = 8;
constexpr int kChevronSize = 10;
constexpr int kIconSize = 16;

}  // namespace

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
    : QAbstractButton(parent),
      icon_(std::move(icon)),
      url_(std::move(url)),
      opener_(opener ? std::move(opener) : desktopUrlOpener()) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

QSize LinkRow::sizeHint() const {
  const int width =
      kIconWidth + kSpacing + fontMetrics().horizontalAdvance(text()) + kSpacing + kChevronSize;
  return {width, std::max(fontMetrics().height(), kIconSize) + 2 * kVerticalPadding};
}

bool LinkRow::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void LinkRow::open() const {
  const QUrl url = absoluteUrl(url_);
  if (url.isValid()) opener_(url);
}

void LinkRow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  const QRect bounds = rect();
  const QRectF iconRect(0, (bounds.height() - kIconSize) / 2.0, kIconWidth, kIconSize);
  SymbolRegistry::paint(painter, iconRect, icon_, accentColor(colors));

  const QRectF chevron(bounds.right() + 1 - kChevronSize, (bounds.height() - kChevronSize) / 2.0,
                       kChevronSize, kChevronSize);
  SymbolRegistry::paint(painter, chevron, "chevron.right",
                        withOpacity(secondaryTextColor(colors), 0.5));

  const int textLeft = kIconWidth + kSpacing;
  const QRect textRect(textLeft, 0, static_cast<int>(chevron.left()) - kSpacing - textLeft,
                       bounds.height());
  painter.setPen(colors.color(isDown() ? QPalette::PlaceholderText : QPalette::WindowText));
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace clikora::ui
