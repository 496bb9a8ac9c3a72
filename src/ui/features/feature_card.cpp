/*
 * Builds a feature card's header and keeps the card in step with one boolean setting of the shared
 * AppState, named by a member pointer in the spec. The switch writes that setting directly.
 * ModelRefresh observes the state and runs refresh() on the main queue, which mirrors the value
 * into the switch, enables the switch only with the accessibility permission where required, and
 * creates or deletes the body to match.
 */
#include "ui/features/feature_card.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "ui/widgets/switch.hpp"
#include "ui/widgets/symbol_view.hpp"
#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

constexpr int kStackSpacing = 18;
constexpr int kIconSize = 16;

}  // namespace

FeatureCard::FeatureCard(FeatureCardSpec spec, const FeatureCardContext& context, QWidget* parent)
    : QWidget(parent),
      spec_(std::move(spec)),
      appState_(context.appState),
      icon_(new SymbolView(spec_.icon, kIconSize, accentColor(palette()))),
      switch_(new Switch),
      stack_(new QVBoxLayout),
      modelRefresh_(context.mainQueue, [this] { refresh(); }) {
  setObjectName(spec_.name);
  setLayout(stack_);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(kStackSpacing);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // The icon stands level with the title's line.
  auto* iconColumn = new QVBoxLayout;
  iconColumn->setContentsMargins(0, 1, 0, 0);
  iconColumn->addWidget(icon_);
  iconColumn->addStretch(1);
  header->addLayout(iconColumn);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(spec_.titleSpacing);
  auto* title = new QLabel(spec_.title);
  title->setObjectName(spec_.name + QStringLiteral(".title"));
  title->setFont(textFont(TextStyle::headline));
  auto* subtitle = new QLabel(spec_.subtitle);
  subtitle->setObjectName(spec_.name + QStringLiteral(".subtitle"));
  subtitle->setFont(textFont(TextStyle::subheadline));
  subtitle->setWordWrap(true);
  makeSecondary(subtitle);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  header->addLayout(texts, 1);

  switch_->setObjectName(spec_.name + QStringLiteral(".switch"));
  switch_->setAccessibleName(spec_.title);
  header->addWidget(switch_, 0, Qt::AlignTop);
  stack_->addLayout(header);

  // The switch only writes the model; the card changes its own look when the queued refresh runs.
  connect(switch_, &Switch::clicked, this, [this](bool on) { (*appState_.*spec_.enabled) = on; });
  modelRefresh_.observe(*appState_);
  // This first refresh makes the switch and the body match the model before any change arrives.
  refresh();
}

FeatureCard::~FeatureCard() = default;

void FeatureCard::refresh() {
  const bool on = *(*appState_.*spec_.enabled);
  {
    // Blocking signals keeps the switch from emitting its own signals while the model's value is
    // set into it.
    const QSignalBlocker blocker(switch_);
    switch_->setChecked(on);
  }
  switch_->setEnabled(!spec_.needsPermission || *appState_->accessibilityGranted);

  // The body is built only when the feature is on, no body exists yet, and the spec has a factory.
  if (on && body_ == nullptr && spec_.makeBody) {
    body_ = spec_.makeBody();
    body_->setObjectName(spec_.name + QStringLiteral(".body"));
    stack_->addWidget(body_);
  } else if (!on && body_ != nullptr) {
    // The body goes with the setting: nothing of it may keep running unseen.
    delete body_;
    body_ = nullptr;
  }
  if (body_ != nullptr) body_->refresh();
}

void FeatureCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) icon_->setColor(accentColor(palette()));
}

}  // namespace clikora::ui
