#include "ui/window/page_frame.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

namespace {

// An aligned layout item takes no more than its preferred width: the column
// prefers its maximum, so it fills the area up to that.
class PageColumn final : public QWidget {
 public:
  [[nodiscard]] QSize sizeHint() const override {
    return {PageFrame::maximumColumnWidth, QWidget::sizeHint().height()};
  }
};

}  // namespace

PageFrame::PageFrame(int stackSpacing, QWidget* parent)
    : QScrollArea(parent), column_(new PageColumn), columnLayout_(new QVBoxLayout(column_)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto* canvas = new QWidget;
  canvas->setObjectName(QStringLiteral("page.canvas"));
  auto* centring = new QHBoxLayout(canvas);
  centring->setContentsMargins(0, 0, 0, 0);
  // A centred column with a maximum width: as wide as the area up to its maximum,
  // with the rest shared equally on both sides.
  column_->setObjectName(QStringLiteral("page.column"));
  column_->setMaximumWidth(maximumColumnWidth);
  centring->addWidget(column_, 0, Qt::AlignHCenter | Qt::AlignTop);

  columnLayout_->setContentsMargins(margin, margin, margin, margin);
  columnLayout_->setSpacing(stackSpacing);
  columnLayout_->addStretch(1);
  setWidget(canvas);
  // The page's background is the window's.
  canvas->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->installEventFilter(this);
  overlayScrollBar();
}

bool PageFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == verticalScrollBar()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::StyleChange)
      overlayScrollBar();
  }
  return QScrollArea::eventFilter(watched, event);
}

void PageFrame::overlayScrollBar() {
  // The area narrows the viewport by the bar's width while the bar shows; a
  // negative margin of that width gives it back, and the bar stays on top.
  QScrollBar* bar = verticalScrollBar();
  const bool shown = bar->isVisibleTo(this);
  const int overlap = shown ? -bar->sizeHint().width() : 0;
  if (viewportMargins().right() != overlap) setViewportMargins(0, 0, overlap, 0);
  if (!shown) return;
  // The bar sits in a container of the area's own, which goes above the viewport.
  QWidget* holder = bar->parentWidget() == this ? bar : bar->parentWidget();
  holder->raise();
}

void PageFrame::addWidget(QWidget* child) {
  // Children go above the trailing stretch, which keeps the stack at the top.
  columnLayout_->insertWidget(columnLayout_->count() - 1, child);
}

void PageFrame::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  if (onScreen_ || event->spontaneous()) return;
  onScreen_ = true;
  Q_EMIT pageAppeared();
}

void PageFrame::hideEvent(QHideEvent* event) {
  QScrollArea::hideEvent(event);
  if (!onScreen_ || event->spontaneous()) return;
  onScreen_ = false;
  Q_EMIT pageDisappeared();
}

QWidget* pageHeader(const QString& title, const QString& subtitle, QWidget* actions) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("page.header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* titleLabel = new QLabel(title);
  titleLabel->setObjectName(QStringLiteral("page.title"));
  titleLabel->setFont(textFont(TextStyle::title2));
  texts->addWidget(titleLabel);
  if (!subtitle.isEmpty()) {
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("page.subtitle"));
    subtitleLabel->setFont(textFont(TextStyle::subheadline));
    makeSecondary(subtitleLabel);
    texts->addWidget(subtitleLabel);
  }
  row->addLayout(texts);
  row->addStretch(1);
  if (actions != nullptr) row->addWidget(actions, 0, Qt::AlignTop);
  return header;
}

}  // namespace clikora::ui
