/*
 * Draws the accessibility warning: a warning symbol, a title, a message, and Settings and Check
 * buttons, over a rounded box tinted with the warning colour. It watches the app state through
 * ModelRefresh and shows or hides itself from accessibilityGranted on each change, and once at
 * construction. Settings opens the platform's accessibility settings, and Check asks the app state
 * to check again, passing true.
 */
#include "ui/window/permission_banner.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/config.hpp"
#include "ui/qt_text.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr qreal kCornerRadius = 12.0;

}  // namespace

PermissionBanner::PermissionBanner(std::shared_ptr<AppState> appState,
                                   platform::Accessibility& accessibility,
                                   std::shared_ptr<MainQueue> mainQueue, QWidget* parent)
    : QFrame(parent),
      appState_(std::move(appState)),
      settings_(new QPushButton(QStringLiteral("Settings"), this)),
      check_(new QPushButton(QStringLiteral("Check"), this)),
      refresh_(std::move(mainQueue), [this] { refresh(); }) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(12);
  row->addWidget(new SymbolView("exclamationmark.triangle.fill", 18, warningColor(), this));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new QLabel(QStringLiteral("Accessibility Access Needed"), this);
  title->setFont(textFont(TextStyle::headline));
  auto* message = new QLabel(QStringLiteral("Grant access so ") + qText(Config::appName) +
                                 QStringLiteral(" can monitor mouse input."),
                             this);
  message->setFont(textFont(TextStyle::caption));
  makeSecondary(message);
  texts->addWidget(title);
  texts->addWidget(message);
  row->addLayout(texts, 1);
  row->addWidget(settings_);
  row->addWidget(check_);

  // The accessibility object is captured by reference, so it must outlive the banner.
  connect(settings_, &QPushButton::clicked, this,
          [&accessibility] { accessibility.openSettings(); });
  connect(check_, &QPushButton::clicked, this, [this] { appState_->checkAccessibility(true); });
  // Fills the column's width but never grows taller than its content.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

  refresh_.observe(*appState_);
  // The first refresh hides the banner at once when access is already granted.
  refresh();
}

void PermissionBanner::setNames(const QString& prefix) {
  setObjectName(prefix);
  settings_->setObjectName(prefix + QStringLiteral(".settings"));
  check_->setObjectName(prefix + QStringLiteral(".check"));
}

void PermissionBanner::refresh() {
  // Hidden, it takes no room and the page's spacing closes over it. Before it is
  // placed in a page, showing it would open it as a window of its own: a banner
  // never hidden shows with its page anyway.
  if (*appState_->accessibilityGranted) {
    hide();
  } else if (parentWidget() != nullptr) {
    show();
  }
}

void PermissionBanner::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Insetting by half a pixel centres the 1-pixel border on whole pixels, so the stroke is not cut
  // off at the widget's edge.
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(withOpacity(warningColor(), 0.3), 1));
  painter.setBrush(withOpacity(warningColor(), 0.1));
  painter.drawRoundedRect(bounds, kCornerRadius, kCornerRadius);
}

}  // namespace clikora::ui
