/*
 * Builds the General page's four sections, each a heading over one settings card, and binds their
 * controls to AppState. A GeneralSections object parented to the page owns this binding. User
 * actions on the theme picker and the toggles write straight into AppState, while a ModelRefresh
 * observing AppState copies the model's values back into every control. Theme segments use their
 * index in kAllAppThemes as their id, which lets ids and themes map both ways.
 */
#include "ui/window/general_sections.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstddef>

#include "app/app_state.hpp"
#include "settings/app_theme.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/model_refresh.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/settings_card.hpp"
#include "ui/widgets/settings_toggle_row.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/page_frame.hpp"

namespace clikora::ui {

namespace {

constexpr int kThemePickerWidth = 220;

// A section: its name over one card.
QWidget* section(const QString& heading, QWidget* content, const QString& name) {
  auto* box = new QWidget;
  // Object names get a "general." prefix, for example "general.systemSection".
  box->setObjectName(QStringLiteral("general.") + name);
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  auto* title = new QLabel(heading);
  QFont font = textFont(TextStyle::subheadline);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setContentsMargins(4, 0, 0, 0);
  makeSecondary(title);
  stack->addWidget(title);
  stack->addWidget(new SettingsCard(content));
  return box;
}

// Finds the theme's position by linear search. It returns -1 for a theme that is not in
// kAllAppThemes, and that -1 goes straight to setCurrentId.
int themeId(AppTheme theme) {
  for (std::size_t index = 0; index < kAllAppThemes.size(); ++index)
    if (kAllAppThemes[index] == theme) return static_cast<int>(index);
  return -1;
}

SettingsToggleRow* toggleRow(const QString& title, const QString& subtitle, const QString& name) {
  auto* row = new SettingsToggleRow(title, subtitle);
  row->setObjectName(QStringLiteral("general.") + name);
  return row;
}

// The page's controls, kept showing the model's values; only a user's action
// writes the model.
class GeneralSections final : public QObject {
 public:
  // Parented to the page, so Qt deletes it along with the page. The ModelRefresh runs refresh()
  // through the main queue.
  GeneralSections(PageFrame& page, AppState& appState, std::shared_ptr<MainQueue> mainQueue)
      : QObject(&page), appState_(appState), refresh_(std::move(mainQueue), [this] { refresh(); }) {
    // makeThemeRow assigns themePicker_ here, which must happen before the connect below and
    // before refresh() use it.
    page.addWidget(section(QStringLiteral("Appearance"), makeThemeRow(), "appearanceSection"));

    launchAtLogin_ = toggleRow(QStringLiteral("Launch at login"), {}, "launchAtLogin");
    showMenuBarIcon_ = toggleRow(QStringLiteral("Show in menu bar"), {}, "showMenuBarIcon");
    auto* system = new QWidget;
    auto* systemStack = new QVBoxLayout(system);
    systemStack->setContentsMargins(0, 0, 0, 0);
    systemStack->setSpacing(10);
    systemStack->addWidget(launchAtLogin_);
    systemStack->addWidget(new Divider);
    systemStack->addWidget(showMenuBarIcon_);
    page.addWidget(section(QStringLiteral("System"), system, "systemSection"));

    mouseWheelOnly_ =
        toggleRow(QStringLiteral("Skip trackpad"),
                  QStringLiteral("Only apply Zoom and Scroll features to physical mouse wheels"),
                  "mouseWheelOnly");
    page.addWidget(section(QStringLiteral("Trackpad"), mouseWheelOnly_, "trackpadSection"));

    analytics_ = toggleRow(QStringLiteral("Anonymous analytics"),
                           QStringLiteral("Send crash and usage telemetry without personal data"),
                           "analyticsTrackingEnabled");
    page.addWidget(section(QStringLiteral("Privacy"), analytics_, "privacySection"));

    // An id outside the theme list is ignored and leaves the model unchanged.
    connect(themePicker_, &SegmentedControl::segmentChosen, this, [this](int id) {
      if (id >= 0 && id < static_cast<int>(kAllAppThemes.size()))
        appState_.appTheme = kAllAppThemes[static_cast<std::size_t>(id)];
    });
    connect(launchAtLogin_, &SettingsToggleRow::toggled, this,
            [this](bool on) { appState_.launchAtLogin = on; });
    connect(showMenuBarIcon_, &SettingsToggleRow::toggled, this,
            [this](bool on) { appState_.showMenuBarIcon = on; });
    connect(mouseWheelOnly_, &SettingsToggleRow::toggled, this,
            [this](bool on) { appState_.mouseWheelOnly = on; });
    connect(analytics_, &SettingsToggleRow::toggled, this,
            [this](bool on) { appState_.analyticsTrackingEnabled = on; });

    // Observation starts only after every control exists. The direct refresh() call fills the
    // controls now instead of waiting for the first change.
    refresh_.observe(appState_);
    refresh();
  }

 private:
  QWidget* makeThemeRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = new QLabel(QStringLiteral("Theme"));
    label->setFont(systemFont(13, QFont::Medium));
    layout->addWidget(label);
    layout->addStretch(1);
    themePicker_ = new SegmentedControl;
    themePicker_->setObjectName(QStringLiteral("general.themePicker"));
    // Each segment's id is its list index, so themeId and the segmentChosen handler read it the
    // same way.
    for (std::size_t index = 0; index < kAllAppThemes.size(); ++index)
      themePicker_->addSegment(QString::fromUtf8(title(kAllAppThemes[index])),
                               static_cast<int>(index));
    themePicker_->setFixedWidth(kThemePickerWidth);
    layout->addWidget(themePicker_);
    return row;
  }

  // Copies every value from AppState into its control, so all five controls match the model after
  // any change, including changes made elsewhere.
  void refresh() {
    themePicker_->setCurrentId(themeId(appState_.appTheme));
    launchAtLogin_->setOn(appState_.launchAtLogin);
    showMenuBarIcon_->setOn(appState_.showMenuBarIcon);
    mouseWheelOnly_->setOn(appState_.mouseWheelOnly);
    analytics_->setOn(appState_.analyticsTrackingEnabled);
  }

  AppState& appState_;
  ModelRefresh refresh_;
  SegmentedControl* themePicker_ = nullptr;
  SettingsToggleRow* launchAtLogin_ = nullptr;
  SettingsToggleRow* showMenuBarIcon_ = nullptr;
  SettingsToggleRow* mouseWheelOnly_ = nullptr;
  SettingsToggleRow* analytics_ = nullptr;
};

}  // namespace

// The object isn't stored here; its parent, the page, owns it and deletes it.
void addGeneralSections(PageFrame& page, AppState& appState, std::shared_ptr<MainQueue> mainQueue) {
  new GeneralSections(page, appState, std::move(mainQueue));
}

}  // namespace clikora::ui
