/*
 * Builds the page of each main-window section: a PageFrame whose stack takes a header, then, on
 * Features and General, a permission banner, then the parts that each page's own code supplies.
 * Features wraps each card's content in a SettingsCard named "features.<name>", and General uses
 * the tighter generalSpacing. The Devices page also gets a helper owned by the page. While the
 * page is on screen, that helper points the device manager's live reads at the selected mouse.
 * When the page leaves the screen, it clears that target.
 */
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/window/content_view.hpp"
#include "ui/window/page_frame.hpp"
#include "ui/window/page_slots.hpp"
#include "ui/window/pages.hpp"
#include "ui/window/permission_banner.hpp"

namespace clikora::ui {

namespace {

// The banner is named "<page>.banner" and its buttons take that prefix; it shares the window's app
// state and main queue.
PermissionBanner* makeBanner(ContentView& root, const QString& page) {
  auto* banner =
      new PermissionBanner(root.models().appState, root.models().accessibility, root.mainQueue());
  banner->setNames(page + QStringLiteral(".banner"));
  return banner;
}

// A feature card's box around the content its own code draws.
SettingsCard* featureCard(QWidget* content, const QString& name) {
  auto* card = new SettingsCard(content);
  card->setObjectName(QStringLiteral("features.") + name);
  return card;
}

// Keeps the device manager's live reads on the mouse the Devices page shows,
// only while the page is on screen.
class DevicesPageLiveReads final : public QObject {
 public:
  // Parented to the page, so the page deletes it. The refresh re-aims the live reads whenever the
  // device manager or the view changes, but follow does nothing while the page is off screen.
  DevicesPageLiveReads(ContentView& root, PageFrame& page)
      : QObject(&page), root_(root), refresh_(root.mainQueue(), [this] { follow(); }) {
    refresh_.observe(root.mouseDeviceManager());
    refresh_.observe(root);
    // On appearing, the manager refreshes and is handed the selected mouse; on leaving, it is
    // handed no identity, which clears its live-read target.
    QObject::connect(&page, &PageFrame::pageAppeared, this, [this] {
      onScreen_ = true;
      root_.mouseDeviceManager().refresh();
      hand(selectedIdentity());
    });
    QObject::connect(&page, &PageFrame::pageDisappeared, this, [this] {
      onScreen_ = false;
      hand(std::nullopt);
    });
  }

 private:
  // The id of the selected mouse, or no identity when none is selected.
  [[nodiscard]] std::optional<std::string> selectedIdentity() const {
    const auto device = root_.selectedDevice();
    return device ? std::optional<std::string>(device->id) : std::nullopt;
  }
  void follow() {
    if (onScreen_) hand(selectedIdentity());
  }
  void hand(const std::optional<std::string>& identity) {
    root_.mouseDeviceManager().setLiveUpdateDeviceID(identity);
  }

  ContentView& root_;
  ModelRefresh refresh_;
  bool onScreen_ = false;
};

}  // namespace

PageFrame* makeFeaturesPage(ContentView& root) {
  auto* page = new PageFrame(PageFrame::spacing);
  page->addWidget(pageHeader(QStringLiteral("Features"), {}, makeProfileHeaderActions(root)));
  page->addWidget(makeBanner(root, QStringLiteral("features")));
  page->addWidget(
      featureCard(makeFixDoubleClicksCardContent(root), QStringLiteral("fixDoubleClicksCard")));
  page->addWidget(featureCard(makeZoomCardContent(root), QStringLiteral("zoomCard")));
  page->addWidget(
      featureCard(makeSmoothScrollCardContent(root), QStringLiteral("smoothScrollCard")));
  page->addWidget(
      featureCard(makeHorizontalScrollCardContent(root), QStringLiteral("horizontalScrollCard")));
  page->addWidget(
      featureCard(makeSafariNavigationCardContent(root), QStringLiteral("safariNavigationCard")));
  return page;
}

PageFrame* makeGeneralPage(ContentView& root) {
  auto* page = new PageFrame(PageFrame::generalSpacing);
  page->addWidget(pageHeader(QStringLiteral("General")));
  page->addWidget(makeBanner(root, QStringLiteral("general")));
  fillGeneralPage(root, *page);
  return page;
}

PageFrame* makeDevicesPage(ContentView& root) {
  auto* page = new PageFrame(PageFrame::spacing);
  page->addWidget(pageHeader(QStringLiteral("Devices"), {}, makeDevicesHeaderActions(root)));
  fillDevicesPage(root, *page);
  // Not leaked: its QObject parent is the page.
  new DevicesPageLiveReads(root, *page);
  return page;
}

PageFrame* makeActivityPage(ContentView& root) {
  auto* page = new PageFrame(PageFrame::spacing);
  page->addWidget(pageHeader(QStringLiteral("Activity"), {}, makeActivityHeaderActions(root)));
  fillActivityPage(root, *page);
  return page;
}

PageFrame* makeAboutPage(ContentView& root) {
  auto* page = new PageFrame(PageFrame::spacing);
  page->addWidget(pageHeader(QStringLiteral("About")));
  fillAboutPage(root, *page);
  return page;
}

}  // namespace clikora::ui
