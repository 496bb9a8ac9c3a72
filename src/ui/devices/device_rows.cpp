/*
 * Shared building blocks for the card's rows. DeviceSettingRow places an accent icon, a title with
 * an optional subtitle and an optional trailing control in one row. DeviceInfoRow pairs a
 * secondary title with a MiddleElidedLabel. That label shortens its value in the middle to fit,
 * offers the whole value as a tooltip while shortened, and copies the whole value when a cut line
 * is copied. deviceText converts UTF-8 views into QString for all of them.
 */
#include "ui/devices/device_rows.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "ui/devices/themed_symbol.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kRowSpacing = 12;
constexpr int kRowPadding = 10;
constexpr int kIconColumnWidth = 22;
constexpr int kIconSize = 16;
constexpr int kInfoRowSpacing = 20;
constexpr int kInfoRowPadding = 8;

QFont mediumSubheadline() {
  QFont font = textFont(TextStyle::subheadline);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

// It passes both the pointer and the size, so the view does not have to end in a null character.
QString deviceText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DeviceSettingRow::DeviceSettingRow(const QString& title, const std::optional<QString>& subtitle,
                                   std::string_view icon, QWidget* control, QWidget* parent)
    : QWidget(parent),
      icon_(new ThemedSymbol(icon, kIconSize, ThemedSymbol::Tint::accent)),
      title_(new QLabel(title)),
      subtitle_(new QLabel),
      control_(control) {
  auto* row = new QHBoxLayout(this);
  // Ten pixels above and below set the row height around the tallest of the icon, the texts and
  // the control.
  row->setContentsMargins(0, kRowPadding, 0, kRowPadding);
  row->setSpacing(kRowSpacing);

  // A fixed 22-pixel column centres the 16-pixel icon, so titles line up across rows whatever the
  // symbol's own width.
  auto* iconColumn = new QWidget;
  iconColumn->setFixedWidth(kIconColumnWidth);
  auto* iconLayout = new QHBoxLayout(iconColumn);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  iconLayout->addWidget(icon_, 0, Qt::AlignCenter);
  row->addWidget(iconColumn);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_->setFont(mediumSubheadline());
  subtitle_->setFont(textFont(TextStyle::caption));
  makeSecondary(subtitle_);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts);
  row->addStretch(1);
  // The control is optional; a null control leaves the stretch as the last item.
  if (control_ != nullptr) row->addWidget(control_);
  setSubtitle(subtitle);
}

void DeviceSettingRow::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_->setText(subtitle.value_or(QString()));
  // No subtitle: the title alone, centred against the icon and the control.
  subtitle_->setVisible(subtitle.has_value());
}

void DeviceSettingRow::setIcon(std::string_view icon) {
  icon_->setSymbol(icon);
}

DeviceSettingRow* deviceSettingRow(const QString& title, const std::optional<QString>& subtitle,
                                   std::string_view icon, QWidget* control) {
  return new DeviceSettingRow(title, subtitle, icon, control);
}

// With plain text and no wrapping, a value such as a device name is shown literally on a single
// line.
QLabel* deviceSettingValue(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(mediumSubheadline());
  label->setWordWrap(false);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The value can be selected with mouse or keyboard, keeps a fixed height, and stands against the
// trailing edge.
MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The tooltip is cleared first, and elide sets it again only if the text is cut. updateGeometry is
// needed because sizeHint depends on the full text.
void MiddleElidedLabel::setFullText(const QString& text) {
  fullText_ = text;
  setToolTip(QString());
  elide();
  updateGeometry();
}

QSize MiddleElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // The preferred width is the full text's advance plus 2, so a layout with room to spare shows it
  // uncut.
  return {metrics.horizontalAdvance(fullText_) + 2, metrics.height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
  // Room for the ellipsis and a few letters on either side.
  const QFontMetrics metrics(font());
  // Taking the smaller width means a short value such as "USB" asks for no more than its own
  // width.
  return {std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("MMMM\u2026MMMM"))),
          metrics.height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    elide();
    updateGeometry();
  }
}

void MiddleElidedLabel::elide() {
  // The width is kept from going below 0 before layout. setText runs only when the shown string
  // actually changes.
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(0, width()));
  if (shown != text()) setText(shown);
  // The whole value is at hand where the line is cut short.
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

void MiddleElidedLabel::copyValue() const {
  const QString selected = selectedText();
  // From a shortened line, what looks like a part may hide the middle: copy all.
  QApplication::clipboard()->setText(isElided() || selected.isEmpty() ? fullText_ : selected);
}

void MiddleElidedLabel::keyPressEvent(QKeyEvent* event) {
  // The Copy shortcut is handled before QLabel's own handling, so copying goes through copyValue.
  if (event->matches(QKeySequence::Copy)) {
    copyValue();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void MiddleElidedLabel::contextMenuEvent(QContextMenuEvent* event) {
  // This menu replaces the label's default one and offers only Copy. exec blocks until the menu
  // closes.
  QMenu menu(this);
  menu.addAction(QStringLiteral("Copy"), this, [this] { copyValue(); });
  menu.exec(event->globalPos());
}

DeviceInfoRow::DeviceInfoRow(const QString& title, const QString& value, bool monospaced,
                             QWidget* parent)
    : QWidget(parent), title_(new QLabel(title)), value_(new MiddleElidedLabel) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, kInfoRowPadding, 0, kInfoRowPadding);
  row->setSpacing(kInfoRowSpacing);
  title_->setFont(textFont(TextStyle::subheadline));
  makeSecondary(title_);
  row->addWidget(title_);
  // The value takes the room the title leaves and stands at its trailing edge.
  row->addWidget(value_, 1);
  setValue(value, monospaced);
}

// The font is set before the text, so elision measures with the font the value will be drawn in.
void DeviceInfoRow::setValue(const QString& value, bool monospaced) {
  monospaced_ = monospaced;
  value_->setFont(monospaced ? monospacedFont(TextStyle::subheadline)
                             : textFont(TextStyle::subheadline));
  value_->setFullText(value);
}

DeviceInfoRow* deviceInfoRow(const QString& title, const QString& value, bool monospaced) {
  return new DeviceInfoRow(title, value, monospaced);
}

}  // namespace clikora::ui
