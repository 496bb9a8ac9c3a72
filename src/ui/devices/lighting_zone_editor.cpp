/*
 * Builds the editor for one lighting zone and the colour well it uses. The editor keeps the zone
 * last given plus four shown values (effect, colour, brightness, duration). User input changes a
 * shown value, and commitChange then copies the zone, fills in the shown values and hands the copy
 * to onApply. setZone overwrites the shown values from a newly published zone and redraws through
 * the show functions, which mute the slider so that redrawing never writes back. Which rows are
 * visible follows the shown effect and whether the zone supports colour.
 */
#include "ui/devices/lighting_zone_editor.hpp"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ui/devices/integer_picker.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/widgets/wheel_guard.hpp"

namespace clikora::ui {

namespace {

constexpr int kSideMargin = 12;
constexpr int kVerticalMargin = 10;
constexpr int kSpacing = 10;
constexpr qreal kCornerRadius = 8.0;
constexpr int kRowTitleWidth = 65;
constexpr int kEndSymbolSize = 11;
constexpr int kValueWidth = 38;
constexpr int kEffectPickerWidth = 120;
constexpr QSize kColorWellSize(28, 22);

// A speed choice whose period doubles as the picker entry's tag, so showTag(durationMs_) selects
// the matching entry directly.
struct Speed {
  const char* title;
  std::int64_t durationMs;
};
constexpr std::array<Speed, 4> kSpeeds = {Speed{"Fast", MouseLightingZoneEditor::kFast},
                                          Speed{"Medium", MouseLightingZoneEditor::kMedium},
                                          Speed{"Slow", MouseLightingZoneEditor::kSlow},
                                          Speed{"Very slow", MouseLightingZoneEditor::kVerySlow}};

std::int64_t effectTag(MouseLightingEffect effect) {
  return static_cast<std::int64_t>(effect);
}

// Maps a tag back through its position in kAllMouseLightingEffects, so it inverts effectTag only
// while each effect's value equals its index there; a negative or too large tag yields nullopt,
// which the picker handler ignores.
std::optional<MouseLightingEffect> effectForTag(std::int64_t tag) {
  if (tag < 0 || tag >= static_cast<std::int64_t>(kAllMouseLightingEffects.size()))
    return std::nullopt;
  return kAllMouseLightingEffects[static_cast<std::size_t>(tag)];
}

// Lists only the effects the zone supports, in the zone's own order, which is why setZone rebuilds
// these entries when that list changes.
std::vector<PickerEntry> effectEntries(const MouseLightingZone& zone) {
  std::vector<PickerEntry> entries;
  for (const MouseLightingEffect effect : zone.supportedEffects)
    entries.push_back(PickerEntry::item(QString::fromUtf8(title(effect)), effectTag(effect)));
  return entries;
}

std::vector<PickerEntry> speedEntries() {
  std::vector<PickerEntry> entries;
  for (const Speed& speed : kSpeeds)
    entries.push_back(PickerEntry::item(QString::fromUtf8(speed.title), speed.durationMs));
  return entries;
}

QLabel* rowTitle(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(textFont(TextStyle::caption));
  label->setFixedWidth(kRowTitleWidth);
  makeSecondary(label);
  return label;
}

SymbolView* endSymbol(std::string_view name) {
  return new SymbolView(name, kEndSymbolSize);
}

// Converts a percentage to slider steps, rounded and held to the slider's range of 10 to 1000:
// 37.46 becomes 375, 0.2 becomes 10 and 150 becomes 1000.
int sliderPosition(double intensity) {
  const double scaled = std::round(intensity * MouseLightingZoneEditor::kSliderScale);
  return static_cast<int>(std::clamp(scaled, 1.0 * MouseLightingZoneEditor::kSliderScale,
                                     100.0 * MouseLightingZoneEditor::kSliderScale));
}

}  // namespace

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(kColorWellSize);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Color"));
}

void ColorWell::setColor(const QColor& color) {
  color_ = color;
  update();
}

// Draws a button-coloured rounded frame whose outline grows stronger while pressed, then the
// colour inset by 3 pixels; the half-pixel insets let each 1-pixel pen cover exactly one pixel
// row.
void ColorWell::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor text = palette().color(QPalette::WindowText);
  painter.setPen(QPen(withOpacity(text, isDown() ? 0.45 : 0.25), 1));
  painter.setBrush(palette().color(QPalette::Button));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.setPen(QPen(withOpacity(text, 0.15), 1));
  painter.setBrush(color_);
  painter.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
}

// The shown values are read from zone_ after the move, which works because zone_ is declared
// before them; since they start equal to the zone, nothing is written until the user acts.
MouseLightingZoneEditor::MouseLightingZoneEditor(MouseLightingZone zone, ApplyFunction onApply,
                                                 QWidget* parent)
    : QFrame(parent),
      zone_(std::move(zone)),
      onApply_(std::move(onApply)),
      effect_(zone_.effect),
      color_(qColor(zone_.color)),
      intensity_(static_cast<double>(zone_.intensityPercent)),
      durationMs_(zone_.durationMs),
      name_(new QLabel(QString::fromStdString(zone_.name))),
      colorWell_(new ColorWell),
      effectPicker_(new IntegerPicker) {
  // Every child's object name extends this prefix, and makeBrightnessRow and makeSpeedRow read it
  // back through objectName(), so it must be set before they run.
  const QString prefix = QStringLiteral("devices.card.lightingZone.%1").arg(zone_.id);
  setObjectName(prefix);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSideMargin, kVerticalMargin, kSideMargin, kVerticalMargin);
  column->setSpacing(kSpacing);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  name_->setObjectName(prefix + QStringLiteral(".name"));
  name_->setFont(systemFont(13, QFont::DemiBold));
  header->addWidget(name_);
  header->addStretch(1);
  colorWell_->setObjectName(prefix + QStringLiteral(".color"));
  header->addWidget(colorWell_);
  effectPicker_->setObjectName(prefix + QStringLiteral(".effect"));
  effectPicker_->setFixedWidth(kEffectPickerWidth);
  effectPicker_->setEntries(effectEntries(zone_));
  header->addWidget(effectPicker_);
  column->addLayout(header);
  // These calls create brightnessSlider_ and speedPicker_, which are null until then, so they must
  // come before the connections below.
  column->addWidget(makeBrightnessRow());
  column->addWidget(makeSpeedRow());

  // Each trigger compares with the zone last given, not with what was shown.
  connect(effectPicker_, &IntegerPicker::tagChosen, this, [this](qint64 tag) {
    const auto chosen = effectForTag(tag);
    if (!chosen) return;
    effect_ = *chosen;
    // The rows follow the picked effect at once, even when no write follows because the effect
    // equals the zone's.
    showRows();
    if (effect_ != zone_.effect) commitChange(effect_);
  });
  connect(colorWell_, &QAbstractButton::clicked, this, [this] { chooseColor(); });
  // The tag is the period in milliseconds, as set in speedEntries.
  connect(speedPicker_, &IntegerPicker::tagChosen, this, [this](qint64 duration) {
    durationMs_ = duration;
    if (durationMs_ != zone_.durationMs)
      commitChange(std::nullopt, std::nullopt, std::nullopt, durationMs_);
  });
  connect(brightnessSlider_, &QSlider::valueChanged, this, [this](int position) {
    // Converts slider steps back to a percentage: position 375 gives 37.5, which is shown as 38%
    // and written as 38.
    intensity_ = static_cast<double>(position) / kSliderScale;
    showIntensity();
    // A drag writes once, when it ends; a key or a page step is an edit of its own.
    if (!brightnessSlider_->isSliderDown()) commitChange(std::nullopt, std::nullopt, intensity_);
  });
  // A drag ends with one write, even if the thumb came back to where it started.
  connect(brightnessSlider_, &QSlider::sliderReleased, this,
          [this] { commitChange(std::nullopt, std::nullopt, intensity_); });

  // Fills every control from the shown values; showEffect also sets which rows are visible.
  tintSymbols();
  showEffect();
  showColor();
  showIntensity();
  showDuration();
}

// The sun symbols take the palette's secondary text colour, so changeEvent runs this again
// whenever the palette changes.
void MouseLightingZoneEditor::tintSymbols() {
  sunMin_->setColor(secondaryTextColor(palette()));
  sunMax_->setColor(secondaryTextColor(palette()));
}

void MouseLightingZoneEditor::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) tintSymbols();
}

QWidget* MouseLightingZoneEditor::makeBrightnessRow() {
  const QString prefix = objectName();
  brightnessRow_ = new QWidget;
  brightnessRow_->setObjectName(prefix + QStringLiteral(".brightnessRow"));
  auto* row = new QHBoxLayout(brightnessRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  row->addWidget(rowTitle(QStringLiteral("Brightness")));
  sunMin_ = endSymbol("sun.min");
  row->addWidget(sunMin_);
  brightnessSlider_ = new QSlider(Qt::Horizontal);
  brightnessSlider_->setObjectName(prefix + QStringLiteral(".brightness"));
  // Steps are tenths of a percent: 10 to 1000 covers 1% to 100%, an arrow key moves 1% and a page
  // step moves 10%.
  brightnessSlider_->setRange(1 * kSliderScale, 100 * kSliderScale);
  brightnessSlider_->setSingleStep(kSliderScale);
  brightnessSlider_->setPageStep(10 * kSliderScale);
  brightnessSlider_->setAccessibleName(QStringLiteral("Brightness"));
  // The brightness is written to the mouse: never from a wheel notch.
  guardWheel(brightnessSlider_, WheelUse::never);
  row->addWidget(brightnessSlider_, 1);
  sunMax_ = endSymbol("sun.max");
  row->addWidget(sunMax_);
  brightnessValue_ = new QLabel;
  brightnessValue_->setObjectName(prefix + QStringLiteral(".brightnessValue"));
  brightnessValue_->setFont(monospacedFont(TextStyle::caption, QFont::Medium));
  brightnessValue_->setFixedWidth(kValueWidth);
  brightnessValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  makeSecondary(brightnessValue_);
  row->addWidget(brightnessValue_);
  return brightnessRow_;
}

QWidget* MouseLightingZoneEditor::makeSpeedRow() {
  const QString prefix = objectName();
  speedRow_ = new QWidget;
  speedRow_->setObjectName(prefix + QStringLiteral(".speedRow"));
  auto* row = new QHBoxLayout(speedRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  row->addWidget(rowTitle(QStringLiteral("Speed")));
  speedPicker_ = new IntegerPicker;
  speedPicker_->setObjectName(prefix + QStringLiteral(".speed"));
  speedPicker_->setEntries(speedEntries());
  speedPicker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->addWidget(speedPicker_, 1);
  return speedRow_;
}

void MouseLightingZoneEditor::chooseColor() {
  // The dialog belongs to the window, not to the editor, deletes itself once closed, and open()
  // returns at once, so the editor can be destroyed while the dialog is still up.
  auto* dialog = new QColorDialog(color_, window());
  dialog->setObjectName(objectName() + QStringLiteral(".colorDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  dialog->setWindowModality(Qt::WindowModal);
  // Only the colour the user settles on is written, never each one passed on the way.
  QPointer<MouseLightingZoneEditor> guard(this);
  connect(dialog, &QColorDialog::colorSelected, dialog, [guard](const QColor& chosen) {
    if (!guard) return;
    guard->color_ = chosen;
    guard->showColor();
    // Compares in the mouse's 8-bit form, so a pick that converts to the zone's current colour
    // writes nothing.
    if (mouseLightingColor(chosen) != guard->zone_.color) guard->commitChange(std::nullopt, chosen);
  });
  dialog->open();
}

void MouseLightingZoneEditor::setZone(const MouseLightingZone& zone) {
  // A zone equal to the last one given changes nothing, so the values the user is editing stay as
  // they are.
  if (zone == zone_) return;
  const bool effectsChanged = zone.supportedEffects != zone_.supportedEffects;
  zone_ = zone;
  name_->setText(QString::fromStdString(zone_.name));
  // Entries are rebuilt only when the supported effects change, so ordinary updates leave the
  // picker's list alone.
  if (effectsChanged) effectPicker_->setEntries(effectEntries(zone_));
  if (effect_ != zone_.effect) effect_ = zone_.effect;
  const QColor given = qColor(zone_.color);
  if (color_ != given) color_ = given;
  // A slider value that rounds to the zone's percentage stays where the user left it.
  if (roundedPercent(intensity_) != zone_.intensityPercent)
    intensity_ = static_cast<double>(zone_.intensityPercent);
  if (durationMs_ != zone_.durationMs) durationMs_ = zone_.durationMs;
  // Taking a zone never calls onApply: the slider is muted while it moves, and no other step here
  // writes.
  showEffect();
  showColor();
  showIntensity();
  showDuration();
}

void MouseLightingZoneEditor::commitChange(std::optional<MouseLightingEffect> newEffect,
                                           std::optional<QColor> newColor,
                                           std::optional<double> newIntensity,
                                           std::optional<std::int64_t> newDurationMs) {
  // Starts from the zone last given, so its id, name and supported effects go out unchanged. For
  // example, picking 4000 ms with brightness shown at 37.5 sends durationMs 4000 and
  // intensityPercent 38, together with the shown effect and colour.
  MouseLightingZone edited = zone_;
  edited.effect = newEffect.value_or(effect_);
  edited.color = mouseLightingColor(newColor.value_or(color_));
  edited.intensityPercent = roundedPercent(newIntensity.value_or(intensity_));
  edited.durationMs = newDurationMs.value_or(durationMs_);
  // With no callback set, the edit is dropped.
  if (onApply_) onApply_(edited);
}

QColor MouseLightingZoneEditor::qColor(MouseLightingColor color) {
  return QColor::fromRgb(color.red, color.green, color.blue);
}

MouseLightingColor MouseLightingZoneEditor::mouseLightingColor(const QColor& color) {
  // An invalid QColor becomes white; toRgb converts other colour specs so that each channel reads
  // 0 to 255.
  if (!color.isValid()) return {255, 255, 255};
  const QColor rgb = color.toRgb();
  return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
          static_cast<std::uint8_t>(rgb.blue())};
}

std::int64_t MouseLightingZoneEditor::roundedPercent(double intensity) {
  // NaN and infinities give 0; the clamp keeps llround within the range of long long, and halves
  // round away from zero, so 37.5 gives 38 and -0.5 gives -1.
  if (!std::isfinite(intensity)) return 0;
  return std::llround(std::clamp(intensity, -1e15, 1e15));
}

void MouseLightingZoneEditor::showEffect() {
  const std::int64_t tag = effectTag(effect_);
  // An effect missing from the picker's entries shows as no selection, while the rows still follow
  // effect_.
  effectPicker_->showTag(effectPicker_->indexOfTag(tag) >= 0 ? std::optional(tag) : std::nullopt);
  showRows();
}

void MouseLightingZoneEditor::showColor() {
  colorWell_->setColor(color_);
}

void MouseLightingZoneEditor::showIntensity() {
  brightnessValue_->setText(QStringLiteral("%1%").arg(roundedPercent(intensity_)));
  // Blocking keeps setValue away from the valueChanged handler, which would write; during a drag
  // the thumb is left under the user's pointer.
  const QSignalBlocker blocker(brightnessSlider_);
  if (!brightnessSlider_->isSliderDown()) brightnessSlider_->setValue(sliderPosition(intensity_));
}

void MouseLightingZoneEditor::showDuration() {
  speedPicker_->showTag(durationMs_);
}

void MouseLightingZoneEditor::showRows() {
  // The colour well needs both the zone's colour support and an effect that uses colour; the
  // brightness and speed rows depend on the effect alone.
  colorWell_->setVisible(zone_.supportsColor && usesColor(effect_));
  brightnessRow_->setVisible(supportsIntensity(effect_));
  speedRow_->setVisible(supportsDuration(effect_));
}

void MouseLightingZoneEditor::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-pixel border inside the widget; the fill is the base colour
  // at 55% opacity.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(separatorColor(palette()), 1));
  painter.setBrush(withOpacity(palette().color(QPalette::Base), 0.55));
  painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

}  // namespace clikora::ui
