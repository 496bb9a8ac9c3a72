#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <cstdint>
#include <functional>
#include <optional>

#include "devices/mouse_lighting.hpp"

class QLabel;
class QSlider;

namespace clikora::ui {

class IntegerPicker;
class SymbolView;

// A square of colour that opens the colour chooser.
class ColorWell final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ColorWell(QWidget* parent = nullptr);

  void setColor(const QColor& color);
  [[nodiscard]] QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// The editor of one lighting zone: its effect, and, as the effect uses them, its
// colour, brightness and speed. What it shows is its own until the zone it is given
// changes; every change the user makes hands the whole edited zone to `onApply`,
// the brightness only once a drag ends and the colour only once it is chosen. A
// zone given back unchanged in what the editor shows writes nothing, so a zone
// that comes back from the mouse is never written again.
class MouseLightingZoneEditor final : public QFrame {
  Q_OBJECT

 public:
  using ApplyFunction = std::function<void(const MouseLightingZone&)>;

  // The four speeds offered, as periods in milliseconds.
  static constexpr std::int64_t kFast = 1000;
  static constexpr std::int64_t kMedium = 2000;
  static constexpr std::int64_t kSlow = 4000;
  static constexpr std::int64_t kVerySlow = 8000;
  // Brightness slider steps per percent, so that fractional values exist.
  static constexpr int kSliderScale = 10;

  MouseLightingZoneEditor(MouseLightingZone zone, ApplyFunction onApply, QWidget* parent = nullptr);

  // Brings the controls in line with a zone that differs from the last one given.
  void setZone(const MouseLightingZone& zone);
  [[nodiscard]] const MouseLightingZone& zone() const { return zone_; }

  // What the controls show.
  [[nodiscard]] MouseLightingEffect effect() const { return effect_; }
  [[nodiscard]] QColor color() const { return color_; }
  [[nodiscard]] double intensity() const { return intensity_; }
  [[nodiscard]] std::int64_t durationMs() const { return durationMs_; }

  // Hands the zone with what the controls show, and the given overrides, to onApply.
  void commitChange(std::optional<MouseLightingEffect> newEffect = std::nullopt,
                    std::optional<QColor> newColor = std::nullopt,
                    std::optional<double> newIntensity = std::nullopt,
                    std::optional<std::int64_t> newDurationMs = std::nullopt);

  // sRGB both ways; an invalid colour counts as white.
  [[nodiscard]] static QColor qColor(MouseLightingColor color);
  [[nodiscard]] static MouseLightingColor mouseLightingColor(const QColor& color);
  // The brightness as written and shown: rounded half away from zero.
  [[nodiscard]] static std::int64_t roundedPercent(double intensity);

  [[nodiscard]] IntegerPicker* effectPicker() const { return effectPicker_; }
  [[nodiscard]] ColorWell* colorWell() const { return colorWell_; }
  [[nodiscard]] QWidget* brightnessRow() const { return brightnessRow_; }
  [[nodiscard]] QSlider* brightnessSlider() const { return brightnessSlider_; }
  [[nodiscard]] QLabel* brightnessValue() const { return brightnessValue_; }
  [[nodiscard]] QWidget* speedRow() const { return speedRow_; }
  [[nodiscard]] IntegerPicker* speedPicker() const { return speedPicker_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* makeBrightnessRow();
  void tintSymbols();
  QWidget* makeSpeedRow();
  void chooseColor();
  void showEffect();
  void showColor();
  void showIntensity();
  void showDuration();
  void showRows();

  MouseLightingZone zone_;
  ApplyFunction onApply_;
  MouseLightingEffect effect_;
  QColor color_;
  double intensity_;
  std::int64_t durationMs_;

  QLabel* name_;
  ColorWell* colorWell_;
  IntegerPicker* effectPicker_;
  QWidget* brightnessRow_ = nullptr;
  SymbolView* sunMin_ = nullptr;
  QSlider* brightnessSlider_ = nullptr;
  SymbolView* sunMax_ = nullptr;
  QLabel* brightnessValue_ = nullptr;
  QWidget* speedRow_ = nullptr;
  IntegerPicker* speedPicker_ = nullptr;
};

}  // namespace clikora::ui
