// The cards of the scroll features and of Safari navigation.
#include <QFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "settings/config.hpp"
#include "settings/scroll_presets.hpp"
#include "ui/features/feature_cards.hpp"
#include "ui/features/preset_controls.hpp"

namespace clikora::ui {

namespace {

// Settings stacked in a column, each refreshed from the model with the card.
class ControlsBody final : public FeatureCardBody {
 public:
  // The column layout is created on this widget, so each row added later becomes its child.
  explicit ControlsBody(int spacing) : column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
  }

  // Each row comes with its refresher, and refresh() calls them in the order the rows were added.
  void add(QWidget* row, std::function<void()> refresher) {
    column_->addWidget(row);
    refreshers_.push_back(std::move(refresher));
  }

  // A hairline with 4 points of room above and below.
  void addDivider() {
    // The line sits in its own widget so that the 4-point margins add to the column's spacing. In
    // a body with spacing 18, the line is 22 points from each neighbour.
    auto* room = new QWidget;
    auto* layout = new QVBoxLayout(room);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain line is drawn in the foreground role, so this draws it in the palette's mid colour.
    line->setForegroundRole(QPalette::Mid);
    layout->addWidget(line);
    column_->addWidget(room);
  }

  void refresh() override {
    for (const auto& refresher : refreshers_) refresher();
  }

 private:
  QVBoxLayout* column_;
  std::vector<std::function<void()>> refreshers_;
};

// Calls the title() overload for the Choice type on each element and converts its UTF-8 text. The
// titles keep the array's order, so a picker index maps back to the same element.
template <typename Choice, std::size_t N>
std::vector<QString> titlesOf(const std::array<Choice, N>& choices) {
  std::vector<QString> titles;
  for (Choice choice : choices) {
    const std::string_view text = title(choice);
    titles.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  return titles;
}

template <typename Choice, std::size_t N>
int indexOf(const std::array<Choice, N>& choices, Choice choice) {
  // Returns −1 for a choice that is not in the array, for example a stored value that matches no
  // preset.
  const auto found = std::find(choices.begin(), choices.end(), choice);
  return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

// The modifier picker: the model's one choice over its stored set, and the
// one-element set of the chosen segment.
void addShortcutRow(ControlsBody& body, const QString& name,
                    std::function<ScrollZoomShortcutModifier()> read,
                    std::function<void(ScrollZoomShortcutModifier)> write) {
  // Reading maps the model's modifier to its segment index. Writing maps an index back through
  // at(), which throws std::out_of_range for an index outside the array.
  const auto& modifiers = kAllScrollZoomShortcutModifiers;
  auto* row = new PickerRow(
      name, QStringLiteral("Shortcut"), titlesOf(modifiers),
      [read = std::move(read)] { return indexOf(kAllScrollZoomShortcutModifiers, read()); },
      [write = std::move(write)](int index) {
        write(kAllScrollZoomShortcutModifiers.at(static_cast<std::size_t>(index)));
      });
  // The row refreshes from the model each time the body does.
  body.add(row, [row] { row->refresh(); });
}

// A preset picker with, while the preset is "Custom", the row of its free value.
// Choosing a preset writes the preset only; the model copies its value into the
// custom number.
template <typename Preset, std::size_t N>
void addPresetSection(ControlsBody& body, const std::shared_ptr<AppState>& appState,
                      const QString& name, const QString& title,
                      const std::array<Preset, N>& presets, Published<Preset> AppState::*preset,
                      Published<double> AppState::*custom, CustomValueLook look) {
  // Picker and custom row share one section 10 points apart, so the body's dividers and spacing
  // treat them as one setting.
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* picker = new PickerRow(
      name, title, titlesOf(presets),
      [appState, presets, preset] { return indexOf(presets, *(*appState.*preset)); },
      [appState, presets, preset](int index) {
        (*appState.*preset) = presets.at(static_cast<std::size_t>(index));
      });
  // The custom row's name adds ".custom" to the picker's, for example features.zoom.speed.custom.
  auto* customRow = new CustomValueRow(
      name + QStringLiteral(".custom"), std::move(look),
      [appState, custom] { return *(*appState.*custom); },
      [appState, custom](double value) { (*appState.*custom) = value; });
  column->addWidget(picker);
  column->addWidget(customRow);
  // At each refresh the custom row is shown only while the stored preset is Preset::custom, so
  // choosing any other preset hides it at the next model refresh.
  body.add(section, [appState, preset, picker, customRow] {
    picker->refresh();
    customRow->setVisible(*(*appState.*preset) == Preset::custom);
    customRow->refresh();
  });
}

CustomValueLook speedLook() {
  // The smooth-scroll and horizontal speed rows share this look: Config's smooth-scroll speed
  // bounds, minus and plus symbols, and a %.0f format that shows 150.4 as 150.
  return {Config::smoothScrollMinSpeed, Config::smoothScrollMaxSpeed, "minus", "plus", "%.0f", 32};
}

}  // namespace

FeatureCard* makeZoomCard(const FeatureCardContext& context) {
  // The body builder captures this shared AppState, so every control in the card reads and writes
  // the same model.
  const std::shared_ptr<AppState> appState = context.appState;
  return new FeatureCard(
      {QStringLiteral("features.zoom"), "plus.magnifyingglass", QStringLiteral("Zoom with Wheel"),
       QStringLiteral("Zoom in or out using a simple scroll."), 6, &AppState::cmdScrollZoomEnabled,
       false,
       [appState] {
         auto* body = new ControlsBody(18);
         // The zoom modifier goes through AppState's getter and setter rather than a Published
         // field, so it is passed in as read and write callbacks.
         addShortcutRow(
             *body, QStringLiteral("features.zoom.shortcut"),
             [appState] { return appState->cmdScrollZoomShortcutModifier(); },
             [appState](ScrollZoomShortcutModifier chosen) {
               appState->setCmdScrollZoomShortcutModifier(chosen);
             });
         body->addDivider();
         // Zoom speed is shown with three decimals, for example 0.125, within Config's zoom
         // sensitivity bounds.
         addPresetSection(*body, appState, QStringLiteral("features.zoom.speed"),
                          QStringLiteral("Zoom Speed"), kAllCmdScrollZoomSpeeds,
                          &AppState::cmdScrollZoomSpeed, &AppState::cmdScrollZoomCustomSpeed,
                          {Config::cmdScrollZoomMinSensitivity, Config::cmdScrollZoomMaxSensitivity,
                           "minus", "plus", "%.3f", 44});
         return body;
       }},
      context);
}

FeatureCard* makeSmoothScrollCard(const FeatureCardContext& context) {
  const std::shared_ptr<AppState> appState = context.appState;
  return new FeatureCard(
      {QStringLiteral("features.smoothScroll"), "scroll", QStringLiteral("Smooth Scroll"),
       QStringLiteral("Make mouse wheel scrolling feel like a trackpad."), 6,
       &AppState::smoothScrollEnabled, true,
       [appState] {
         auto* body = new ControlsBody(14);
         addPresetSection(*body, appState, QStringLiteral("features.smoothScroll.speed"),
                          QStringLiteral("Scroll Speed"), kAllSmoothScrollSpeeds,
                          &AppState::smoothScrollSpeed, &AppState::smoothScrollCustomSpeed,
                          speedLook());
         body->addDivider();
         // Smoothness has tortoise and hare symbols at its ends and shows two decimals.
         addPresetSection(*body, appState, QStringLiteral("features.smoothScroll.smoothness"),
                          QStringLiteral("Smoothness"), kAllSmoothScrollSmoothnesses,
                          &AppState::smoothScrollSmoothness,
                          &AppState::smoothScrollCustomSmoothness,
                          {Config::smoothScrollMinSensitivity, Config::smoothScrollMaxSensitivity,
                           "tortoise", "hare", "%.2f", 32});
         return body;
       }},
      context);
}

FeatureCard* makeHorizontalScrollCard(const FeatureCardContext& context) {
  const std::shared_ptr<AppState> appState = context.appState;
  return new FeatureCard({QStringLiteral("features.horizontalScroll"), "arrow.left.and.right",
                          QStringLiteral("Horizontal Scroll"),
                          QStringLiteral("Use a shortcut + wheel to scroll sideways."), 6,
                          &AppState::shiftHorizontalScrollEnabled, true,
                          [appState] {
                            auto* body = new ControlsBody(18);
                            addShortcutRow(
                                *body, QStringLiteral("features.horizontalScroll.shortcut"),
                                [appState] { return appState->horizontalScrollShortcutModifier(); },
                                [appState](ScrollZoomShortcutModifier chosen) {
                                  appState->setHorizontalScrollShortcutModifier(chosen);
                                });
                            body->addDivider();
                            // Horizontal scrolling reuses the smooth-scroll speed presets and
                            // look, but stores its value in its own preset and custom fields.
                            addPresetSection(
                                *body, appState, QStringLiteral("features.horizontalScroll.speed"),
                                QStringLiteral("Scroll Speed"), kAllSmoothScrollSpeeds,
                                &AppState::shiftHorizontalScrollSpeed,
                                &AppState::shiftHorizontalScrollCustomSpeed, speedLook());
                            return body;
                          }},
                         context);
}

FeatureCard* makeSafariNavigationCard(const FeatureCardContext& context) {
  // No body builder is given, only the card's texts, symbol and enabled field.
  return new FeatureCard(
      {QStringLiteral("features.safariNavigation"), "chevron.left.forwardslash.chevron.right",
       QStringLiteral("Safari Navigation"),
       QStringLiteral("Use mouse side buttons to go back and forward in Safari."), 6,
       &AppState::safariNavigationEnabled, true, nullptr},
      context);
}

std::vector<FeatureCard*> makeFeatureCards(const FeatureCardContext& context) {
  // Returns the five cards in this fixed order.
  return {makeClickDebounceCard(context), makeZoomCard(context), makeSmoothScrollCard(context),
          makeHorizontalScrollCard(context), makeSafariNavigationCard(context)};
}

}  // namespace clikora::ui
