/*
 * Tests the About page cards. It covers the version text and its fallbacks, each link row handing
 * its address to an injected opener, the alert shown when that opener reports failure, the divider
 * layout, and the update row that starts checks and shows a found version. The fixture wires a
 * SoftwareUpdateManager to a simulated updater and a window that reports itself hidden, then
 * builds and shows a fresh page. The tests run the scheduler after each updater report before
 * reading the row.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page_test_fixture.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/sim_updater.hpp"
#include "services/main_window_visibility.hpp"
#include "services/software_update_manager.hpp"
#include "ui/widgets/chevron_row.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/window/about_cards.hpp"

namespace clikora::testing {
namespace {

struct HiddenWindow final : MainWindowVisibility {
  [[nodiscard]] bool isWindowVisible() const override { return false; }
};

class AboutPageTest : public PageTest {
 protected:
  // Each call makes a new manager and page, so a test can build twice. The opener records every
  // address and returns browserOpens as it stands at click time.
  void build(const platform::Bundle* shownBundle) {
    updates = std::make_shared<SoftwareUpdateManager>(updater, defaults,
                                                      std::make_shared<HiddenWindow>());
    page = std::make_unique<ui::PageFrame>();
    ui::addAboutCards(*page, ui::AboutPageServices{*updates,
                                                   shownBundle,
                                                   scheduler.mainQueue(),
                                                   [this](const QUrl& url) {
                                                     openedUrls.push_back(url);
                                                     return browserOpens;
                                                   },
                                                   {}});
    show(*page);
  }
  ui::ChevronRow* updateRow() const {
    return findNamed<ui::ChevronRow>(*page, QStringLiteral("about.updateRow"));
  }
  // A point in a row's empty stretch, between its text and its chevron.
  static QPoint emptyMiddle(const QWidget* row) {
    // For a 400 by 40 row this is the point (240, 20).
    return {row->width() * 3 / 5, row->height() / 2};
  }

  std::shared_ptr<sim::SimUpdater> updater =
      std::make_shared<sim::SimUpdater>(scheduler.mainQueue());
  sim::SimBundle bundle;
  std::shared_ptr<SoftwareUpdateManager> updates;
  std::unique_ptr<ui::PageFrame> page;
  std::vector<QUrl> openedUrls;
  bool browserOpens = true;
};

TEST(AppVersionTextTest, ReadsTheShortVersionAndTheBuildWithFallbacks) {
  struct Case {
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"1.4", "27", "Version 1.4 (27)"},
      {std::nullopt, "27", "Version Unknown (27)"},
      {"1.4", std::nullopt, "Version 1.4 (?)"},
      {std::nullopt, std::nullopt, "Version Unknown (?)"},
  };
  for (const Case& entry : cases) {
    sim::SimBundle bundle;
    // The default info is cleared so that only the case's keys are present. A missing short
    // version reads "Unknown" and a missing build reads "?".
    bundle.info.clear();
    if (entry.shortVersion) bundle.info["CFBundleShortVersionString"] = *entry.shortVersion;
    if (entry.build) bundle.info["CFBundleVersion"] = *entry.build;
    EXPECT_EQ(ui::appVersionText(&bundle), entry.expected);
  }
  // No bundle at all gives the same text as an empty one.
  EXPECT_EQ(ui::appVersionText(nullptr), "Version Unknown (?)");
}

TEST_F(AboutPageTest, TheAppCardShowsTheNameAndVersionAsTheyAre) {
  bundle.info = {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "27"}};
  build(&bundle);
  EXPECT_EQ(findNamed<QLabel>(*page, "about.appName")->text(), QStringLiteral("Clikora"));
  EXPECT_EQ(findNamed<QLabel>(*page, "about.version")->text(), QStringLiteral("Version 1.4 (27)"));
}

TEST_F(AboutPageTest, EachLinkOpensItsAddressOnTheWebsite) {
  build(&bundle);
  const std::vector<std::pair<const char*, const char*>> links{
      {"about.website", "https://orvane.com"},
      {"about.reportIssue", "https://orvane.com/report-issue?type=issue"},
      {"about.requestFeature", "https://orvane.com/report-issue?type=feature"},
      {"about.contactSupport", "https://orvane.com/#contact"},
      {"about.termsOfService", "https://orvane.com/tos"},
  };
  // Rows are clicked in table order, so the opened addresses are compared index by index, in fully
  // encoded form.
  for (const auto& [name, url] : links) {
    auto* row = findNamed<ui::LinkRow>(*page, QString::fromUtf8(name));
    ASSERT_NE(row, nullptr);
    click(row, emptyMiddle(row));
  }
  ASSERT_EQ(openedUrls.size(), links.size());
  for (std::size_t index = 0; index < links.size(); ++index)
    EXPECT_EQ(openedUrls[index].toString(QUrl::FullyEncoded).toStdString(), links[index].second);
}

// With no browser, a click still shows the user the address, to copy; with one,
// nothing but the browser shows.
TEST_F(AboutPageTest, TheWebsiteLinkShowsItsAddressInAnAlertWhenNoBrowserOpensIt) {
  // The page is rebuilt for each pass while openedUrls is kept. This shows the opener is called
  // even when it reports no browser, leaving two addresses at the end.
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "a browser opens it" : "no browser opens it");
    browserOpens = opens;
    build(&bundle);
    auto* row = findNamed<ui::LinkRow>(*page, "about.website");
    ASSERT_NE(row, nullptr);
    click(row, emptyMiddle(row));
    processEvents();
    auto* alert = page->findChild<QMessageBox*>(QStringLiteral("linkAlert"));
    if (opens) {
      EXPECT_EQ(alert, nullptr);
      continue;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral("\nhttps://orvane.com")))
        << alert->informativeText().toStdString();
    int selectable = 0;
    for (QLabel* label : alert->findChildren<QLabel*>()) {
      if (label->text() == alert->informativeText() &&
          (label->textInteractionFlags() & Qt::TextSelectableByMouse) != 0)
        ++selectable;
    }
    EXPECT_EQ(selectable, 1) << "the address can be selected and copied";
    saveScreenshot(*alert, "alert_link_not_opened");
    QTest::keyClick(alert, Qt::Key_Escape);
    processEvents();
    // After Escape and one round of events, the alert is no longer among the page's children.
    EXPECT_EQ(page->findChild<QMessageBox*>(QStringLiteral("linkAlert")), nullptr);
  }
  EXPECT_EQ(openedUrls.size(), 2U);
}

TEST_F(AboutPageTest, DividersSeparateEveryRowUpToTheUpdateRowOnly) {
  build(&bundle);
  auto* card = findNamed<ui::SettingsCard>(*page, "about.linksCard");
  ASSERT_NE(card, nullptr);
  QLayout* stack = card->contentLayout();
  // Eleven items alternate: six rows at even indexes and five dividers at odd ones, each inset by
  // 38. The update row is item 10, the last, so no divider follows it.
  ASSERT_EQ(stack->count(), 11);
  for (int index = 0; index < stack->count(); ++index) {
    QWidget* item = stack->itemAt(index)->widget();
    if (index % 2 == 1) {
      auto* divider = qobject_cast<ui::Divider*>(item);
      ASSERT_NE(divider, nullptr) << index;
      EXPECT_EQ(divider->leadingInset(), 38);
    } else {
      EXPECT_EQ(qobject_cast<ui::Divider*>(item), nullptr) << index;
    }
  }
  EXPECT_EQ(stack->itemAt(10)->widget(), updateRow());
}

TEST_F(AboutPageTest, EachClickOnTheUpdateRowStartsOneCheck) {
  build(&bundle);
  const QWidget* row = updateRow();
  // Clicks land in the empty stretch, near the left edge and at the centre. Each must start its
  // own check once the queue has run.
  for (const QPoint& point : {emptyMiddle(row), QPoint(2, row->height() / 2), row->rect().center()})
    click(updateRow(), point);
  run();
  EXPECT_EQ(updater->userCheckCount(), 3);
}

TEST_F(AboutPageTest, TheSecondLineFollowsTheAvailableVersion) {
  build(&bundle);
  EXPECT_EQ(updateRow()->text(), QStringLiteral("Check for Updates"));
  EXPECT_TRUE(updateRow()->notice().isEmpty());
  // The single-line height is kept to show that a notice adds a second line.
  const int oneLine = updateRow()->height();

  updater->reportFound("2.1");
  run();
  EXPECT_EQ(updateRow()->notice(), QStringLiteral("New version 2.1 available"));
  EXPECT_GT(updateRow()->height(), oneLine);

  // A later not-found report clears the notice again.
  updater->reportNotFound();
  run();
  EXPECT_TRUE(updateRow()->notice().isEmpty());
}

TEST_F(AboutPageTest, AnUpdateFoundBeforeThePageIsBuiltShowsAtOnce) {
  // The manager learns of the update before the page exists, and the row built afterwards shows it
  // at once. No link opener is given here.
  updates =
      std::make_shared<SoftwareUpdateManager>(updater, defaults, std::make_shared<HiddenWindow>());
  run();
  updater->reportFound("3.0");
  run();
  page = std::make_unique<ui::PageFrame>();
  ui::addAboutCards(*page, ui::AboutPageServices{*updates, &bundle, scheduler.mainQueue(), {}, {}});
  EXPECT_EQ(updateRow()->notice(), QStringLiteral("New version 3.0 available"));
}

}  // namespace
}  // namespace clikora::testing
