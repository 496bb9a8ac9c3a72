/*
 * Tests the click-debounce card in the feature-card scene. The switch creates or removes the
 * card's body. Each targeted button gets a row with its name and debounce time, plus a stepper and
 * a remove action that act only on the entry the row was built for. Recording goes through the
 * fake interceptor: a press is stored unless it lands on the Stop label, whose global rectangle is
 * kept in the model. Missing accessibility permission bars most switches and starting a recording.
 * The report link goes through the context's opener and falls back to an alert.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

#include "settings/config.hpp"
#include "ui/features/features_fixture.hpp"
#include "ui/features/record_button.hpp"
#include "ui/features/stepper.hpp"
#include "ui/features/target_button_row.hpp"
#include "ui/widgets/switch.hpp"

namespace clikora::testing {
namespace {

namespace type = platform::event_type;

// The third field is the debounce time in milliseconds, which the stepper test reads back as
// `debounceTimeMs`.
const TargetButton kLeft{type::leftMouseDown, 0, 200};
const TargetButton kSide{type::otherMouseDown, 3, 150};

using ClickDebounceCardTest = FeatureCardsTest;

// Gives an empty string for a null label, so a missing widget fails as a wrong value instead of a
// crash.
QString textOf(QLabel* label) {
  return label == nullptr ? QString() : label->text();
}

TEST_F(ClickDebounceCardTest, SwitchedOffTheCardIsItsHeaderAlone) {
  state->targetedButtons = std::vector<TargetButton>{kLeft};
  showCards();
  EXPECT_FALSE(named<ui::Switch>("features.clickDebounce.switch")->isChecked());
  // `present` returns null without failing, which shows these parts are not built at all while the
  // switch is off, not merely hidden.
  for (const char* part : {"features.clickDebounce.body", "features.clickDebounce.row.0",
                           "features.clickDebounce.record", "features.clickDebounce.help",
                           "features.clickDebounce.link"})
    EXPECT_EQ(present(part), nullptr) << part;

  click(named("features.clickDebounce.switch"));
  settle();
  EXPECT_TRUE(*state->fixDoubleClicksEnabled);
  EXPECT_NE(present("features.clickDebounce.row.0"), nullptr);

  click(named("features.clickDebounce.switch"));
  settle();
  EXPECT_EQ(present("features.clickDebounce.body"), nullptr);
  // Switching the feature off only removes the body. The stored list is unchanged when it is
  // switched back on later.
  EXPECT_EQ(*state->targetedButtons, std::vector<TargetButton>{kLeft}) << "the buttons stay";
}

TEST_F(ClickDebounceCardTest, OnItListsTheButtonsOrSaysThereAreNone) {
  state->fixDoubleClicksEnabled = true;
  showCards();
  EXPECT_TRUE(named("features.clickDebounce.empty")->isVisible());
  EXPECT_EQ(present("features.clickDebounce.row.0"), nullptr);
  EXPECT_TRUE(named("features.clickDebounce.link")->isVisible());
  EXPECT_FALSE(named("features.clickDebounce.hint")->isVisible());
  EXPECT_TRUE(named("features.clickDebounce.help")->isVisible());

  // The same button may appear twice; each entry gets its own row at its own index.
  state->targetedButtons = std::vector<TargetButton>{kLeft, kSide, kLeft};
  settle();
  EXPECT_FALSE(named("features.clickDebounce.empty")->isVisible());
  const struct {
    const char* row;
    const char* name;
    const char* value;
  } rows[] = {{"features.clickDebounce.row.0", "Left", "200"},
              {"features.clickDebounce.row.1", "Side Button 3", "150"},
              {"features.clickDebounce.row.2", "Left", "200"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    EXPECT_EQ(textOf(named<QLabel>(QString(row.row) + ".name")), row.name);
    EXPECT_EQ(textOf(named<QLabel>(QString(row.row) + ".value")), row.value);
  }
  EXPECT_EQ(named<ui::CircleIcon>("features.clickDebounce.row.1.icon")->systemName(),
            "plus.circle");
}

// The scene starts trusted, so trust is withdrawn and rechecked before the cards are built. Every
// switch's stored value is turned on so the test can see which switches are disabled while still
// checked.
TEST_F(ClickDebounceCardTest, WithoutThePermissionOnlyTheSwitchesAndRecordingAreBarred) {
  accessibility.setTrusted(false);
  state->checkAccessibility();
  state->fixDoubleClicksEnabled = true;
  state->cmdScrollZoomEnabled = true;
  state->smoothScrollEnabled = true;
  state->shiftHorizontalScrollEnabled = true;
  state->safariNavigationEnabled = true;
  state->targetedButtons = std::vector<TargetButton>{kLeft, kSide};
  showCards();

  const struct {
    const char* toggle;
    bool enabled;
  } switches[] = {{"features.clickDebounce.switch", false},
                  {"features.zoom.switch", true},
                  {"features.smoothScroll.switch", false},
                  {"features.horizontalScroll.switch", false},
                  {"features.safariNavigation.switch", false}};
  for (const auto& entry : switches) {
    SCOPED_TRACE(entry.toggle);
    auto* toggle = named<ui::Switch>(entry.toggle);
    EXPECT_EQ(toggle->isEnabled(), entry.enabled);
    EXPECT_TRUE(toggle->isChecked()) << "the stored value still shows";
  }
  EXPECT_FALSE(named("features.clickDebounce.record")->isEnabled());
  EXPECT_TRUE(named("features.zoom.speed")->isEnabled());

  // Editing existing rows stays possible without the permission: the stepper and remove still
  // change the list.
  click(named("features.clickDebounce.row.0.stepper.increment"));
  settle();
  named<ui::TargetButtonRow>("features.clickDebounce.row.1")->removeAction()->trigger();
  settle();
  // The left row went from 200 to 210, and removing row 1 dropped the side button.
  EXPECT_EQ(*state->targetedButtons, (std::vector<TargetButton>{{type::leftMouseDown, 0, 210}}));

  click(named("features.zoom.switch"));
  settle();
  EXPECT_FALSE(*state->cmdScrollZoomEnabled) << "zoom's switch stays operable";
}

// The step is 10 and the result is clamped to 10..1000. A value off the tens grid is not rounded:
// 205 goes to 215 or 195. 995 + 10 clamps to 1000, and 15 − 10 = 5 clamps to 10.
TEST_F(ClickDebounceCardTest, TheStepperMovesByTenWithinItsRange) {
  const struct {
    std::int64_t stored;
    const char* arrow;
    std::int64_t expected;
  } cases[] = {{200, "increment", 210},   {200, "decrement", 190}, {10, "decrement", 10},
               {1000, "increment", 1000}, {205, "increment", 215}, {205, "decrement", 195},
               {995, "increment", 1000},  {15, "decrement", 10}};
  state->fixDoubleClicksEnabled = true;
  showCards();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " " + c.arrow);
    // The side button comes first, so the edited row is index 1 and index 0 can be checked as
    // unchanged.
    state->targetedButtons = std::vector<TargetButton>{kSide, {type::leftMouseDown, 0, c.stored}};
    settle();
    // Clearing the log makes `writesTo` count only this click's save.
    defaults.clearWriteLog();
    click(named(QStringLiteral("features.clickDebounce.row.1.stepper.") + c.arrow));
    settle();
    EXPECT_EQ(state->targetedButtons->at(1).debounceTimeMs, c.expected);
    EXPECT_EQ(state->targetedButtons->at(0), kSide) << "the other row is untouched";
    EXPECT_EQ(textOf(named<QLabel>("features.clickDebounce.row.1.value")),
              QString::number(c.expected));
    // A click that clamps back to the stored value saves nothing. Any real change saves the
    // profiles exactly once.
    EXPECT_EQ(writesTo("mouseProfiles"), c.expected == c.stored ? 0U : 1U);
  }
}

// The rows are not rebuilt between these model changes, so each row still refers to the entry it
// was built for.
TEST_F(ClickDebounceCardTest, RemoveActsOnlyOnTheRowsOwnEntry) {
  state->fixDoubleClicksEnabled = true;
  state->targetedButtons = std::vector<TargetButton>{kLeft, kSide};
  showCards();
  auto* first = named<ui::TargetButtonRow>("features.clickDebounce.row.0");
  auto* second = named<ui::TargetButtonRow>("features.clickDebounce.row.1");

  // The list changed and the rows have not caught up yet.
  state->targetedButtons = std::vector<TargetButton>{kLeft};
  second->removeAction()->trigger();
  click(second->stepper()->incrementButton());
  EXPECT_EQ(*state->targetedButtons, std::vector<TargetButton>{kLeft}) << "past the end";

  // Index 0 now holds the side button, not the left button row 0 was built for, so row 0's actions
  // must leave it alone.
  state->targetedButtons = std::vector<TargetButton>{kSide, kLeft};
  first->removeAction()->trigger();
  click(first->stepper()->decrementButton());
  EXPECT_EQ(*state->targetedButtons, (std::vector<TargetButton>{kSide, kLeft}))
      << "another entry at the row's position";

  settle();
  state->targetedButtons = std::vector<TargetButton>{kLeft, kSide, kLeft};
  settle();
  // Rows 0 and 2 hold equal entries. Removing through row 2 deletes the last one, so the choice
  // goes by position, not by value.
  named<ui::TargetButtonRow>("features.clickDebounce.row.2")->removeAction()->trigger();
  settle();
  EXPECT_EQ(*state->targetedButtons, (std::vector<TargetButton>{kLeft, kSide}));
  EXPECT_EQ(present("features.clickDebounce.row.2"), nullptr);
}

TEST_F(ClickDebounceCardTest, TheLinkShowsItsAddressInAnAlertWhenNoBrowserOpensIt) {
  state->fixDoubleClicksEnabled = true;
  // The opener now reports failure, which makes the card show the address in a message box named
  // "linkAlert".
  browserOpens = false;
  showCards();
  click(named("features.clickDebounce.link"));
  processEvents();
  auto* alert = window->findChild<QMessageBox*>(QStringLiteral("linkAlert"));
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  // The informative text must end with a newline followed by the configured address. The string
  // view is converted with its explicit length, since its data need not be null-terminated.
  EXPECT_TRUE(alert->informativeText().endsWith(
      QStringLiteral("\n") +
      QString::fromUtf8(Config::reportDebounceIssueURL.data(),
                        static_cast<qsizetype>(Config::reportDebounceIssueURL.size()))))
      << alert->informativeText().toStdString();
}

// Both actions leave the card through the context: the link's address is collected by the opener
// and the help button increments `helpRequests`.
TEST_F(ClickDebounceCardTest, TheLinkAndTheHelpButtonReachTheRootView) {
  state->fixDoubleClicksEnabled = true;
  showCards();
  click(named("features.clickDebounce.link"));
  ASSERT_EQ(openedUrls.size(), 1U);
  EXPECT_EQ(openedUrls.front().toString().toStdString(), Config::reportDebounceIssueURL);
  EXPECT_EQ(openedUrls.front().path(), "/report-issue");
  EXPECT_EQ(openedUrls.front().query(), "type=issue&feature=mouse-debounce");

  click(named("features.clickDebounce.help"));
  EXPECT_EQ(helpRequests, 1);
  EXPECT_EQ(named("features.clickDebounce.help")->toolTip(), "About Click debounce");
}

class RecordingTest : public FeatureCardsTest {
 protected:
  // Clearing the interceptor after the cards are built makes its call log start at the Record
  // click. The asserts check that detection is on and that a completion callback was handed over.
  void startRecording() {
    state->fixDoubleClicksEnabled = true;
    showCards();
    interceptor.clear();
    click(named("features.clickDebounce.record"));
    settle();
    ASSERT_TRUE(*state->isDetecting);
    ASSERT_TRUE(interceptor.detectionCompletion);
  }

  // Delivers a press as the detection would, at a global position.
  void press(QPoint global) {
    ASSERT_TRUE(interceptor.detectionCompletion);
    // Calls the stored callback as the interceptor would, with a left press of button 0 at the
    // given point in doubles.
    interceptor.detectionCompletion(
        type::leftMouseDown, 0, {static_cast<double>(global.x()), static_cast<double>(global.y())});
    settle();
  }

  // Global coordinates, the same space `press` hands to the detection.
  QPoint stopLabelCentre() {
    QWidget* label = named("features.clickDebounce.stopLabel");
    return label->mapToGlobal(label->rect().center());
  }
};

TEST_F(RecordingTest, RecordStartsItAndShowsStopWithTheHint) {
  startRecording();
  EXPECT_EQ(interceptor.calls, std::vector<std::string>{"startDetection"});
  EXPECT_TRUE(named("features.clickDebounce.stopLabel")->isVisible());
  // While recording, the Record button loses its text, a separate Stop label shows, and the hint
  // takes the link's place.
  EXPECT_TRUE(named<QAbstractButton>("features.clickDebounce.record")->text().isEmpty());
  EXPECT_TRUE(named("features.clickDebounce.hint")->isVisible());
  EXPECT_FALSE(named("features.clickDebounce.link")->isVisible());

  press(QPoint(5, 5));
  // A recorded left press is stored as kLeft, with a 200 ms debounce.
  EXPECT_EQ(*state->targetedButtons, std::vector<TargetButton>{kLeft});
  EXPECT_TRUE(named("features.clickDebounce.row.0")->isVisible());

  click(named("features.clickDebounce.record"));
  settle();
  EXPECT_FALSE(*state->isDetecting);
  // Clicking the button again stops detection once and clears the stored Stop rectangle.
  EXPECT_EQ(interceptor.detectionStops, 1);
  EXPECT_EQ(named<QAbstractButton>("features.clickDebounce.record")->text(), "Record Buttons");
  EXPECT_FALSE(state->stopRecordingButtonFrame->has_value());
}

TEST_F(RecordingTest, TheStopRectangleFollowsTheLabelWhenTheWindowMoves) {
  startRecording();
  window->move(40, 30);
  settle();
  const QPoint before = stopLabelCentre();
  // A press inside the Stop label's rectangle is taken as the Stop click, not as a button to
  // record.
  press(before);
  EXPECT_TRUE(state->targetedButtons->empty()) << "a press on Stop";

  window->move(340, 230);
  settle();
  const QPoint after = stopLabelCentre();
  ASSERT_NE(after, before);
  press(after);
  EXPECT_TRUE(state->targetedButtons->empty()) << "a press on Stop where it is now";
  QWidget* label = named("features.clickDebounce.stopLabel");
  const QPoint origin = label->mapToGlobal(QPoint(0, 0));
  // The stored rectangle is the label's global origin and size, refreshed after the move.
  EXPECT_EQ(
      *state->stopRecordingButtonFrame,
      (ScreenRect{static_cast<double>(origin.x()), static_cast<double>(origin.y()),
                  static_cast<double>(label->width()), static_cast<double>(label->height())}));

  // The old centre now lies outside the moved label, so the press there is recorded.
  press(before);
  EXPECT_EQ(*state->targetedButtons, std::vector<TargetButton>{kLeft})
      << "where Stop was is no longer Stop";
}

TEST_F(RecordingTest, AnUnplacedPressCountsAsOnStopOnlyWhileThePointerIsOverTheWindow) {
  startRecording();
  // The input system reports no position: where the pointer is stands in.
  auto pressUnplaced = [this] { press(QPoint(0, 0)); };
  // Not known over the window yet (the recording began from the keyboard).
  QCursor::setPos(window->mapToGlobal(QPoint(-50, -50)));
  settle();
  pressUnplaced();
  // The press at (0, 0) is taken as unplaced. The pointer is not yet known over the window, so the
  // press is recorded even though the cursor is moved.
  EXPECT_EQ(state->targetedButtons->size(), 1U);
  state->targetedButtons = std::vector<TargetButton>{};
  settle();  // the recorded row goes, and Stop moves up with it

  QCursor::setPos(stopLabelCentre());
  settle();
  pressUnplaced();
  EXPECT_TRUE(state->targetedButtons->empty()) << "a press on Stop";

  // The pointer leaves the window; under Wayland the cursor position stays where
  // it was last seen inside, on Stop.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window.get(), &leave);
  ASSERT_EQ(QCursor::pos(), stopLabelCentre());
  // After the Leave event the window no longer treats the pointer as over it. The cursor still
  // sits on Stop, yet the press is recorded.
  pressUnplaced();
  EXPECT_EQ(*state->targetedButtons, std::vector<TargetButton>{kLeft}) << "recorded";
}

TEST_F(RecordingTest, ItStopsWhenItCouldNoLongerBeSeen) {
  const struct {
    const char* name;
    std::function<void(RecordingTest&)> hide;
  } cases[] = {
      {"the window is hidden", [](RecordingTest& test) { test.window->hide(); }},
      {"the window is closed", [](RecordingTest& test) { test.window->close(); }},
      {"the card is switched off",
       [](RecordingTest& test) { click(test.named("features.clickDebounce.switch")); }},
      {"the feature is switched off elsewhere",
       [](RecordingTest& test) { test.state->fixDoubleClicksEnabled = false; }},
  };
  // Each case clears the interceptor and rebuilds the cards through `startRecording`, so
  // `detectionStops` counts only that case's stop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interceptor.clear();
    startRecording();
    c.hide(*this);
    settle();
    EXPECT_FALSE(*state->isDetecting);
    EXPECT_EQ(interceptor.detectionStops, 1);
  }
}

// Losing the permission mid-recording disables the switch but leaves the Record/Stop button
// enabled, so the recording can still be ended.
TEST_F(RecordingTest, LosingThePermissionLeavesStopUsable) {
  startRecording();
  accessibility.setTrusted(false);
  state->checkAccessibility();
  settle();
  auto* record = named<QAbstractButton>("features.clickDebounce.record");
  EXPECT_TRUE(record->isEnabled());
  EXPECT_FALSE(named("features.clickDebounce.switch")->isEnabled());

  click(record);
  settle();
  EXPECT_FALSE(*state->isDetecting);
  // Once idle again, the missing permission applies and starting a new recording is barred.
  EXPECT_FALSE(record->isEnabled()) << "idle again, recording cannot restart";
}

}  // namespace
}  // namespace clikora::testing
