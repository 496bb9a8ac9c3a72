/*
 * Switches one push button between two faces. The idle face is the button's own text and record
 * icon. The recording face is a child stop label (spinner and red text) centred in the button,
 * with the button's text and icon cleared. refresh() reads isDetecting and accessibilityGranted
 * from the shared app state to choose the face and whether the button can be pressed; nothing here
 * observes the model, so its owner calls refresh(). Starting a recording gives the model two
 * callbacks, one for the stop label's global rectangle and one for the pointer position, and
 * filters the window's events to track whether the pointer is over it.
 */
#include "ui/features/record_button.hpp"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <utility>

#include "ui/features/progress_spinner.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kSpinnerSize = 12;
const QColor kStopColor(0xFF, 0x3B, 0x30);

std::optional<ScreenRect> globalRect(const QWidget* widget) {
  // A hidden or deleted widget gives no rectangle, so the model gets no stop area unless the label
  // is on screen.
  if (widget == nullptr || !widget->isVisible()) return std::nullopt;
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  return ScreenRect{static_cast<double>(origin.x()), static_cast<double>(origin.y()),
                    static_cast<double>(widget->width()), static_cast<double>(widget->height())};
}

}  // namespace

RecordButton::RecordButton(std::shared_ptr<AppState> appState, QWidget* parent)
    : QPushButton(parent), appState_(std::move(appState)), stopLabel_(new QWidget(this)) {
  setObjectName(QStringLiteral("features.clickDebounce.record"));
  stopLabel_->setObjectName(QStringLiteral("features.clickDebounce.stopLabel"));
  // Inside a button, text is drawn in the button-text role.
  QPalette red = stopLabel_->palette();
  red.setColor(QPalette::WindowText, kStopColor);
  red.setColor(QPalette::ButtonText, kStopColor);
  stopLabel_->setPalette(red);
  auto* stopRow = new QHBoxLayout(stopLabel_);
  stopRow->setContentsMargins(0, 0, 0, 0);
  stopRow->setSpacing(6);
  stopRow->addWidget(new ProgressSpinner(kSpinnerSize));
  stopRow->addWidget(new QLabel(QStringLiteral("Stop Recording")));

  auto* centring = new QHBoxLayout(this);
  centring->setContentsMargins(0, 0, 0, 0);
  centring->addWidget(stopLabel_, 0, Qt::AlignCenter);

  showIdleLabel(true);
  // The idle size hint is taken while the idle text and icon are set, so the recording face can
  // keep the idle height and at least the idle width.
  idleSizeHint_ = QPushButton::sizeHint();
  connect(this, &QPushButton::clicked, this, [this] { toggleDetection(); });
  refresh();
}

RecordButton::~RecordButton() {
  // Destroying the button ends any recording that is still running.
  appState_->stopButtonDetectionIfNeeded();
}

void RecordButton::refresh() {
  const bool detecting = *appState_->isDetecting;
  showIdleLabel(!detecting);
  setEnabled(detecting || *appState_->accessibilityGranted);
}

void RecordButton::showIdleLabel(bool idle) {
  setText(idle ? QStringLiteral("Record Buttons") : QString());
  setIcon(idle ? recordIcon() : QIcon());
  stopLabel_->setVisible(!idle);
  updateGeometry();
}

QIcon RecordButton::recordIcon() const {
  return SymbolRegistry::icon("record.circle", palette().color(QPalette::ButtonText));
}

std::optional<ScreenRect> RecordButton::stopArea() const {
  return globalRect(stopLabel_);
}

QSize RecordButton::sizeHint() const {
  if (stopLabel_->isHidden()) return QPushButton::sizeHint();
  const QSize label = stopLabel_->sizeHint();
  // For example, an idle hint of 140×32 and a label 130 wide give max(140, 130 + 24) = 154 by 32.
  return {std::max(idleSizeHint_.width(), label.width() + 24), idleSizeHint_.height()};
}

void RecordButton::toggleDetection() {
  if (*appState_->isDetecting) {
    appState_->stopButtonDetectionIfNeeded();
    return;
  }
  // A guarded pointer, so once the label is deleted the rectangle callback sees null and returns
  // no area.
  QPointer<QWidget> label = stopLabel_;
  // Wayland tells a program where the pointer is only while it is over one of its
  // windows, and QCursor::pos() keeps the last such place after it has left: the
  // position counts only while the pointer is known to be over this window.
  watchedWindow_ = window();
  // The starting value comes from underMouse(), because no Enter event arrives for a pointer that
  // is already over the window.
  pointerOverWindow_ = watchedWindow_->underMouse();
  watchedWindow_->installEventFilter(this);
  // The pointer callback checks self, so if it runs after the button is destroyed it returns no
  // position instead of reading a deleted object.
  QPointer<RecordButton> self = this;
  appState_->startButtonDetection(
      [label] { return globalRect(label.data()); },
      [self]() -> std::optional<platform::Point> {
        if (!self || !self->pointerOverWindow_) return std::nullopt;
        const QPoint pointer = QCursor::pos();
        return platform::Point{static_cast<double>(pointer.x()), static_cast<double>(pointer.y())};
      });
}

bool RecordButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Enter) pointerOverWindow_ = true;
  if (watched == watchedWindow_ && event->type() == QEvent::Leave) pointerOverWindow_ = false;
  // The filter only reads Enter and Leave and passes every event on unchanged.
  return QPushButton::eventFilter(watched, event);
}

void RecordButton::hideEvent(QHideEvent* event) {
  QPushButton::hideEvent(event);
  appState_->stopButtonDetectionIfNeeded();
}

void RecordButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Only the idle face shows the icon. While recording the icon stays empty, and the next
  // showIdleLabel(true) draws it in the current palette.
  if (event->type() == QEvent::PaletteChange && stopLabel_->isHidden()) setIcon(recordIcon());
}

}  // namespace clikora::ui
