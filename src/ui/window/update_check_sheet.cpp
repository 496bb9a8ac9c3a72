/*
 * Turns the updater's state for a check the user started into the update window and keeps that
 * window in step with it. updateCheckText maps each phase to a title and an optional detail line.
 * UpdateCheckSheet::present shows that text and swaps the busy bar and Cancel for OK once the
 * phase is no longer checking. UpdateCheckPresenter subscribes to the check state, opens a sheet
 * only when the request number changes, and otherwise re-presents the sheet already open. Its
 * sheet pointer clears as soon as the dialog finishes, so a closed sheet is never presented again.
 */
#include "ui/window/update_check_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "settings/config.hpp"
#include "ui/qt_text.hpp"
#include "ui/widgets/prominent_button.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/app_icon_view.hpp"

namespace clikora::ui {

namespace {

using Phase = platform::UserUpdateCheck::Phase;

constexpr int kPadding = 20;
constexpr int kIconSize = 56;
constexpr int kIconSpacing = 16;
constexpr int kTextWidth = 300;

// A reason as a sentence: capitalised, ending in a full stop.
QString sentence(QString text) {
  // Trimming comes before the empty test, so a reason of only spaces comes back empty and the
  // caller's fixed sentence is used instead; "  feed timed out " becomes "Feed timed out.".
  text = text.trimmed();
  if (text.isEmpty()) return text;
  // Indexing the first character is only reached for non-empty text.
  text[0] = text[0].toUpper();
  // Only '.', '!' and '?' count as an ending: "no network" gets a full stop, "Interrupted!" is
  // left as it is.
  if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?')) text += u'.';
  return text;
}

QString installHint() {
  return QStringLiteral("Install the new version the way you installed ") + qText(Config::appName) +
         QStringLiteral(".");
}

}  // namespace

// An empty current version switches each outcome to wording without a number; with version "1.2",
// up to date reads "<app name> 1.2 is the newest version available.".
UpdateCheckText updateCheckText(const platform::UserUpdateCheck& check) {
  const QString current = qText(check.currentVersion);
  switch (check.phase) {
    case Phase::idle:
    case Phase::checking:
      // Idle has the same text as checking and no detail line.
      return {QStringLiteral("Checking for updates\u2026"), {}};
    case Phase::upToDate:
      return {QStringLiteral("You\u2019re up to date"),
              current.isEmpty() ? QStringLiteral("You have the newest version of ") +
                                      qText(Config::appName) + QStringLiteral(".")
                                : qText(Config::appName) + u' ' + current +
                                      QStringLiteral(" is the newest version available.")};
    case Phase::updateFound:
      return {qText(Config::appName) + u' ' + qText(check.foundVersion) +
                  QStringLiteral(" is available"),
              current.isEmpty() ? installHint()
                                : QStringLiteral("You have version ") + current +
                                      QStringLiteral(". ") + installHint()};
    // The braces scope the local reason; an empty or blank failure falls back to the fixed feed
    // sentence.
    case Phase::failed: {
      const QString reason = sentence(qText(check.failure));
      return {QStringLiteral("Update check failed"),
              reason.isEmpty() ? QStringLiteral("The update feed could not be reached.") : reason};
    }
    case Phase::notConfigured:
      return {QStringLiteral("Software updates are not configured for this build"),
              QStringLiteral("This copy of ") + qText(Config::appName) +
                  QStringLiteral(" does not look for new versions. Install updates the way you "
                                 "installed it.")};
  }
  // Reached only for a phase value that no case names; it gives an empty title and an empty
  // detail.
  return {};
}

UpdateCheckSheet::UpdateCheckSheet(const ImageLookup& images, QWidget* parent)
    : QDialog(parent),
      title_(new QLabel),
      detail_(new QLabel),
      progress_(new QProgressBar),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      ok_(new ProminentButton(QStringLiteral("OK"))) {
  setObjectName(QStringLiteral("updates.checkSheet"));
  setWindowTitle(QStringLiteral("Software Update"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  row->setSpacing(kIconSpacing);
  // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized,
  // which is why setWrappedText sets each label's minimum height.
  row->setSizeConstraint(QLayout::SetFixedSize);
  auto* icon = new AppIconView(images);
  icon->setFixedSize(kIconSize, kIconSize);
  row->addWidget(icon, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  title_->setObjectName(QStringLiteral("updates.checkSheet.title"));
  title_->setFont(textFont(TextStyle::headline));
  detail_->setObjectName(QStringLiteral("updates.checkSheet.detail"));
  detail_->setFont(textFont(TextStyle::subheadline));
  makeSecondary(detail_);
  for (QLabel* label : {title_, detail_}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same width is the one passed to heightForWidth, so the measured height matches the lines
    // actually drawn.
    label->setFixedWidth(kTextWidth);
    texts->addWidget(label);
  }
  progress_->setObjectName(QStringLiteral("updates.checkSheet.progress"));
  progress_->setRange(0, 0);  // busy: how long the check takes is not known
  progress_->setTextVisible(false);
  progress_->setFixedWidth(kTextWidth);
  texts->addWidget(progress_);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->addStretch(1);
  cancel_->setObjectName(QStringLiteral("updates.checkSheet.cancel"));
  ok_->setObjectName(QStringLiteral("updates.checkSheet.ok"));
  // Without auto-default a focused Cancel would not become the Enter button; only OK is made
  // default, by present.
  cancel_->setAutoDefault(false);
  ok_->setAutoDefault(false);
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  texts->addLayout(buttons);
  row->addLayout(texts);

  // Either button, like Escape, only closes the window: a running check goes on
  // and still brings its answer to the About page.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void UpdateCheckSheet::present(const platform::UserUpdateCheck& check) {
  const UpdateCheckText text = updateCheckText(check);
  setWrappedText(title_, text.title);
  setWrappedText(detail_, text.detail);
  // A hidden detail label also makes detail() return an empty string.
  detail_->setVisible(!text.detail.isEmpty());
  const bool checking = check.phase == Phase::checking;
  progress_->setVisible(checking);
  cancel_->setVisible(checking);
  ok_->setVisible(!checking);
  // Once the check has ended, OK is the default button and takes focus, so Enter closes the sheet.
  ok_->setDefault(!checking);
  if (!checking) ok_->setFocus();
}

// std::max keeps a negative heightForWidth answer from becoming the minimum height.
void UpdateCheckSheet::setWrappedText(QLabel* label, const QString& text) {
  label->setText(text);
  // The window takes its layout's size, which knows nothing of wrapping: each
  // label asks for the height of its wrapped lines.
  label->setMinimumHeight(std::max(0, label->heightForWidth(kTextWidth)));
}

QString UpdateCheckSheet::title() const {
  return title_->text();
}

QString UpdateCheckSheet::detail() const {
  // isVisibleTo(this) gives the same answer before the dialog itself is on screen, while isVisible
  // would be false then.
  return detail_->isVisibleTo(this) ? detail_->text() : QString();
}

bool UpdateCheckSheet::isChecking() const {
  // The busy bar's visibility is the record of whether the last presented phase was checking.
  return progress_->isVisibleTo(this);
}

// Recording the request before subscribing means that, unless the request number later changes, no
// sheet opens for a check that was already there.
UpdateCheckPresenter::UpdateCheckPresenter(platform::Updater::UserCheckState& check,
                                           ImageLookup images, OpenSheet openSheet)
    : images_(std::move(images)), openSheet_(std::move(openSheet)) {
  // The first call brings the current state: it only marks where new asks begin.
  shownRequest_ = check->request;
  subscription_ = check.subscribe([this](const platform::UserUpdateCheck& next) { follow(next); });
}

// The subscription goes first so no follow call can reach a sheet being deleted; deleting through
// the QPointer does nothing once the sheet is already gone.
UpdateCheckPresenter::~UpdateCheckPresenter() {
  subscription_.reset();
  delete sheet_.data();
}

void UpdateCheckPresenter::follow(const platform::UserUpdateCheck& check) {
  // Idle updates leave the recorded request unchanged.
  if (check.phase == Phase::idle) return;
  // For example, with request 3 recorded, a state carrying request 4 is a new ask: it opens a
  // sheet, or raises the open one.
  const bool newAsk = check.request != shownRequest_;
  shownRequest_ = check.request;
  // The pointer is null once the sheet has finished or been deleted.
  if (!sheet_) {
    // Closed by the user: the running check's news wait for the next ask.
    if (!newAsk) return;
    sheet_ = new UpdateCheckSheet(images_);
    // Closing deletes the sheet, and the QPointer then reads null.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // Closed is closed at once, not only once the sheet is deleted.
    QObject::connect(sheet_, &QDialog::finished, sheet_, [this] { sheet_ = nullptr; });
    // The text is set before the sheet is handed over, so it never appears empty.
    sheet_->present(check);
    openSheet_(sheet_);
    return;
  }
  // Progress within the same ask updates the open sheet in place; only a new ask raises it and
  // takes focus.
  sheet_->present(check);
  if (newAsk) {
    sheet_->raise();
    sheet_->activateWindow();
  }
}

}  // namespace clikora::ui
