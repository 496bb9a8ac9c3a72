/*
 * Builds the Click debounce feature card and its body. makeClickDebounceCard() hands FeatureCard a
 * spec whose body factory makes a ClickDebounceBody from a copy of the context. The body lays out
 * a list of recorded-button rows with a placeholder, then the record button, hint, report link and
 * help button. refresh() resyncs the rows with the model's targeted buttons and shows either the
 * hint or the link, depending on the detection state.
 */
#include "ui/features/click_debounce_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/config.hpp"
#include "ui/features/circle_icon.hpp"
#include "ui/features/record_button.hpp"
#include "ui/features/symbol_button.hpp"
#include "ui/features/target_button_row.hpp"
#include "ui/features/text_link_button.hpp"
#include "ui/qt_text.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr qreal kEmptyRowRadius = 10.0;
constexpr int kHelpSymbolSize = 18;

QWidget* makeEmptyButtonRow() {
  auto* row = new RoundedPanel(kEmptyRowRadius, kButtonRowFillOpacity);
  row->setObjectName(QStringLiteral("features.clickDebounce.empty"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(14);
  layout->addWidget(new CircleIcon("computermouse"));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* title = new QLabel(QStringLiteral("No buttons recorded"));
  title->setFont(systemFont(15, QFont::DemiBold));
  auto* explanation = new QLabel(QStringLiteral("Record a button to set its debounce delay."));
  explanation->setFont(textFont(TextStyle::caption));
  makeSecondary(explanation);
  texts->addWidget(title);
  texts->addWidget(explanation);
  layout->addLayout(texts);
  layout->addStretch(1);
  return row;
}

}  // namespace

FeatureCard* makeClickDebounceCard(const FeatureCardContext& context) {
  // The fields follow FeatureCardSpec order: title spacing 4, the switch bound to
  // fixDoubleClicksEnabled, the switch disabled without permission, and a body factory that
  // captures the context by value.
  return new FeatureCard(
      {QStringLiteral("features.clickDebounce"), "cursorarrow.click.badge.clock",
       QStringLiteral("Click debounce"),
       QStringLiteral("Adjust the debounce delay to prevent accidental double-clicks."), 4,
       &AppState::fixDoubleClicksEnabled, true,
       [context] { return new ClickDebounceBody(context); }},
      context);
}

ClickDebounceBody::ClickDebounceBody(const FeatureCardContext& context, QWidget* parent)
    : FeatureCardBody(parent),
      context_(context),
      list_(new QVBoxLayout),
      emptyRow_(makeEmptyButtonRow()),
      record_(new RecordButton(context.appState)),
      hint_(new QLabel(QStringLiteral("Click any mouse button that needs debounce protection."))),
      link_(new TextLinkButton(QStringLiteral("Not detecting your mouse events?"))),
      help_(new SymbolButton("questionmark.circle", kHelpSymbolSize)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(18);

  list_->setSpacing(10);
  // The placeholder stays first in the list, and recorded rows are appended after it. It is only
  // ever hidden, never removed.
  list_->addWidget(emptyRow_);
  stack->addLayout(list_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  actions->addWidget(record_);
  hint_->setObjectName(QStringLiteral("features.clickDebounce.hint"));
  hint_->setFont(textFont(TextStyle::caption));
  makeSecondary(hint_);
  actions->addWidget(hint_);
  link_->setObjectName(QStringLiteral("features.clickDebounce.link"));
  actions->addWidget(link_);
  actions->addStretch(1);
  help_->setObjectName(QStringLiteral("features.clickDebounce.help"));
  help_->setToolTip(QStringLiteral("About Click debounce"));
  actions->addWidget(help_);
  stack->addLayout(actions);

  connect(link_, &QAbstractButton::clicked, this, [this] { openReportLink(); });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    // The help callback is optional; with none set, the button does nothing.
    if (context_.showClickDebounceHelp) context_.showClickDebounceHelp();
  });
}

void ClickDebounceBody::refresh() {
  syncRows();
  // Exactly one of the hint and the link is visible: the hint while detecting, the link otherwise.
  const bool detecting = *context_.appState->isDetecting;
  hint_->setVisible(detecting);
  link_->setVisible(!detecting);
  record_->refresh();
}

void ClickDebounceBody::syncRows() {
  const std::vector<TargetButton>& buttons = context_.appState->targetedButtons;
  // Rows are kept and given their new entries, so the row under the pointer stays.
  while (rows_.size() > buttons.size()) {
    // Surplus rows are deleted from the end, and deleting a widget also takes it out of the
    // layout.
    delete rows_.back();
    rows_.pop_back();
  }
  while (rows_.size() < buttons.size()) {
    auto* row = new TargetButtonRow(context_.appState);
    // The name takes the row count before push_back, so rows are named row.0, row.1 and so on, in
    // order.
    row->setObjectName(QStringLiteral("features.clickDebounce.row.%1").arg(rows_.size()));
    list_->addWidget(row);
    rows_.push_back(row);
  }
  for (std::size_t index = 0; index < buttons.size(); ++index)
    rows_[index]->setEntry(index, buttons[index]);
  emptyRow_->setVisible(buttons.empty());
}

void ClickDebounceBody::openReportLink() const {
  const QUrl url = absoluteUrl(qText(Config::reportDebounceIssueURL));
  openLink(context_.openUrl, url, *link_);
}

}  // namespace clikora::ui
