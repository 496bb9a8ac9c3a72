/*
 * Builds the About page's two cards. The first holds the application icon, name and version. The
 * second holds a row for each entry of kLinks, each opening the configured website address with
 * that entry's path appended, followed by the update row. UpdateRowBinding connects that row to
 * the software update manager: a click calls checkForUpdates, and each model change rewrites the
 * row's notice.
 */
#include "ui/window/about_cards.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <string_view>

#include "platform/bundle.hpp"
#include "services/software_update_manager.hpp"
#include "settings/config.hpp"
#include "ui/qt_text.hpp"
#include "ui/widgets/chevron_row.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/app_icon_view.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::ui {

namespace {

constexpr int kAppIconSize = 72;
// Dividers start where a row's title does, after its symbol column.
constexpr int kDividerInset = 38;

struct Link {
  const char* title;
  std::string_view symbol;
  std::string_view path;  // after the website's address
  // Suffix of the row's object name, as in about.website.
  const char* name;
};

// The card shows the rows in this order; an empty path opens the website's root.
constexpr std::array<Link, 5> kLinks = {{
    {"Official Website", "globe", "", "website"},
    {"Report Issue", "exclamationmark.bubble", "/report-issue?type=issue", "reportIssue"},
    {"Request Feature", "sparkles", "/report-issue?type=feature", "requestFeature"},
    {"Contact Support", "envelope", "/#contact", "contactSupport"},
    {"Terms of Service", "doc.text", "/tos", "termsOfService"},
}};

SettingsCard* makeAppCard(const AboutPageServices& services) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(18);
  // A lookup that tests false falls back to bundleImageLookup().
  auto* icon = new AppIconView(services.imageLookup ? services.imageLookup : bundleImageLookup());
  icon->setFixedSize(kAppIconSize, kAppIconSize);
  row->addWidget(icon, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* name = new QLabel(qText(Config::appName));
  name->setObjectName(QStringLiteral("about.appName"));
  name->setTextFormat(Qt::PlainText);
  name->setFont(textFont(TextStyle::title2));
  auto* version = new QLabel(QString::fromStdString(appVersionText(services.bundle)));
  version->setObjectName(QStringLiteral("about.version"));
  version->setTextFormat(Qt::PlainText);
  version->setFont(textFont(TextStyle::subheadline));
  makeSecondary(version);
  // The two lines sit together, centred on the icon, not spread over its height.
  texts->addStretch(1);
  texts->addWidget(name);
  texts->addWidget(version);
  texts->addStretch(1);
  row->addLayout(texts);
  row->addStretch(1);

  auto* card = new SettingsCard(content);
  card->setObjectName(QStringLiteral("about.appCard"));
  return card;
}

// The update row, showing the version of a known update.
class UpdateRowBinding final : public QObject {
 public:
  // Parented to the row, so it is deleted with it and row_ stays valid for its whole life; the
  // update manager must outlive it.
  UpdateRowBinding(ChevronRow& row, SoftwareUpdateManager& updates,
                   std::shared_ptr<MainQueue> mainQueue)
      : QObject(&row),
        row_(row),
        updates_(updates),
        refresh_(std::move(mainQueue), [this] { refresh(); }) {
    connect(&row_, &ChevronRow::clicked, this, [this] { updates_.checkForUpdates(); });
    refresh_.observe(updates_);
    // Shows a version that is already known before any change arrives.
    refresh();
  }

 private:
  void refresh() {
    const auto& version = updates_.availableVersion.get();
    // With availableVersion "2.1" the notice reads "New version 2.1 available"; no version clears
    // the notice.
    row_.setNotice(version ? QStringLiteral("New version ") + QString::fromStdString(*version) +
                                 QStringLiteral(" available")
                           : QString());
  }

  ChevronRow& row_;
  SoftwareUpdateManager& updates_;
  ModelRefresh refresh_;
};

SettingsCard* makeLinksCard(const AboutPageServices& services) {
  auto* card = new SettingsCard;
  card->setObjectName(QStringLiteral("about.linksCard"));
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(0);
  const QString website = qText(Config::websiteURL);
  for (const Link& link : kLinks) {
    auto* row = new LinkRow(QString::fromUtf8(link.title), std::string(link.symbol),
                            website + qText(link.path), services.urlOpener);
    row->setObjectName(QStringLiteral("about.") + QString::fromUtf8(link.name));
    stack->addWidget(row);
    // Every link, the last one included, is followed by a divider, which separates it from the
    // update row.
    stack->addWidget(new Divider(kDividerInset));
  }
  auto* update = new ChevronRow(QStringLiteral("Check for Updates"), "arrow.down.circle");
  update->setObjectName(QStringLiteral("about.updateRow"));
  // Not kept, because the row is its parent and owns it.
  new UpdateRowBinding(*update, services.updates, services.mainQueue);
  stack->addWidget(update);
  return card;
}

}  // namespace

std::string appVersionText(const platform::Bundle* bundle) {
  std::optional<std::string> shortVersion;
  std::optional<std::string> build;
  if (bundle != nullptr) {
    shortVersion = bundle->infoValue("CFBundleShortVersionString");
    build = bundle->infoValue("CFBundleVersion");
  }
  // Example: short version 1.4 and build 57 give "Version 1.4 (57)".
  return "Version " + shortVersion.value_or("Unknown") + " (" + build.value_or("?") + ")";
}

void addAboutCards(PageFrame& page, const AboutPageServices& services) {
  page.addWidget(makeAppCard(services));
  page.addWidget(makeLinksCard(services));
}

}  // namespace clikora::ui
