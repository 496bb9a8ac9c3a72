/*
 * Lays out a title and a word-wrapped caption on the left, with stretch 1, and a Switch on the
 * right, centred vertically. Clicks on the switch are re-emitted as toggled. setOn blocks the
 * switch's signals, so changes made from code stay silent.
 */
#include "ui/widgets/settings_toggle_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/widgets/switch.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

SettingsToggleRow::SettingsToggleRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(title, this)),
      subtitle_(new QLabel(subtitle, this)),
      switch_(new Switch(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(12);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_->setFont(systemFont(13, QFont::Medium));
  texts->addWidget(title_);
  subtitle_->setFont(textFont(TextStyle::caption));
  subtitle_->setWordWrap(true);
  makeSecondary(subtitle_);
  // A hidden label takes no room, so an empty explanation leaves no gap either.
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(subtitle_);

  row->addLayout(texts, 1);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // clicked fires only for user activation, not for setChecked, so toggled reports user changes
  // alone.
  connect(switch_, &Switch::clicked, this, [this](bool on) { Q_EMIT toggled(on); });
}

bool SettingsToggleRow::isOn() const {
  return switch_->isChecked();
}

void SettingsToggleRow::setOn(bool on) {
  // The blocker mutes every signal of the switch while it is set.
  const QSignalBlocker blocker(switch_);
  switch_->setChecked(on);
}

}  // namespace clikora::ui
