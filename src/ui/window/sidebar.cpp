/*
 * Builds the main window's sidebar: the available sections in sidebar order, then a divider, then
 * a clickable footer with the app icon, name and version. Each row stores its section as an int
 * under sectionRole. Choosing a row sets the ContentView's selected section, and clicking the
 * footer selects About. A ModelRefresh on the update manager and on the view reruns refresh, which
 * sets the About row's update dot, rewrites the version and marks the shown section's row again.
 */
#include "ui/window/sidebar.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

#include "settings/config.hpp"
#include "ui/qt_text.hpp"
#include "ui/symbols/symbol_registry.hpp"
#include "ui/widgets/divider.hpp"
#include "ui/widgets/text_styles.hpp"
#include "ui/window/app_icon_view.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

namespace {

constexpr int kDotSize = 7;
constexpr int kRowHeight = 32;
constexpr int kIconSize = 16;

// Draws a row as usual, then the update dot at its trailing edge: white on the
// selected row, accent-coloured otherwise.
class SectionRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(Sidebar::updateDotRole).toBool()) return;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? QColor(Qt::white) : accentColor(option.palette));
    const QRect row = option.rect;
    // For a row whose rect ends at right() 199 and is centred at y 16, the 7-point dot spans x 180
    // to 187 and y 12.5 to 19.5: 12 points clear of the trailing edge and centred vertically.
    painter->drawEllipse(
        QRectF(row.right() - 12 - kDotSize, row.center().y() - kDotSize / 2.0, kDotSize, kDotSize));
    painter->restore();
  }

  // The highlight of a chosen row spans its symbol too.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->showDecorationSelected = true;
  }

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const override {
    // Rows are at least 32 points tall; a taller hint from the base delegate is kept.
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, kRowHeight));
  }
};

// A label that keeps to one line, cutting a long text with an ellipsis.
class OneLineLabel final : public QLabel {
 public:
  explicit OneLineLabel(QString text) : full_(std::move(text)) {
    // An ignored horizontal policy lets the layout shrink the label below its text's width.
    // resizeEvent then elides the full text to the new width, so widening the label shows more of
    // the text again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(full_);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// The footer: its whole rectangle takes a click.
class Footer final : public QWidget {
 public:
  explicit Footer(std::function<void()> onClick) : onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The click counts only when the left button is released inside the footer, so dragging out of
    // it before release cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

Sidebar::Sidebar(ContentView& root, QWidget* parent)
    : QWidget(parent),
      root_(root),
      list_(new QListWidget(this)),
      version_(new QLabel(this)),
      refresh_(root.mainQueue(), [this] { refresh(); }) {
  setObjectName(QStringLiteral("sidebar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  list_->setObjectName(QStringLiteral("sidebar.sections"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setItemDelegate(new SectionRowDelegate(list_));
  list_->setIconSize(QSize(kIconSize, kIconSize));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSpacing(1);
  list_->setContentsMargins(8, 8, 8, 0);
  const QPalette colors = palette();
  for (const MainSection section : availableSections()) {
    QIcon icon =
        SymbolRegistry::icon(iconName(section), accentColor(colors), QSize(kIconSize, kIconSize));
    // The selected state gets its own pixmap in the highlighted-text colour, so a chosen row's
    // symbol stays visible on the highlight; other states use the accent-coloured icon.
    icon.addPixmap(SymbolRegistry::pixmap(iconName(section), QSize(kIconSize, kIconSize),
                                          colors.color(QPalette::HighlightedText), 2.0),
                   QIcon::Selected);
    auto* row = new QListWidgetItem(icon, qText(title(section)), list_);
    row->setData(sectionRole, static_cast<int>(section));
    // Starts empty; refresh fills in the About row's description while an update is available.
    row->setData(Qt::AccessibleDescriptionRole, QString());
  }
  column->addWidget(list_, 1);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const auto chosen = list_->selectedItems();
    // A click on the empty space below the rows (or a Ctrl+click on the chosen
    // row) takes the selection away: the page shown keeps its row instead.
    if (chosen.isEmpty()) {
      showSelection(root_.selectedSection());
      return;
    }
    // The stored int converts back to the section because it was written from the same
    // enumeration.
    root_.setSelectedSection(static_cast<MainSection>(chosen.front()->data(sectionRole).toInt()));
  });

  column->addWidget(new Divider(0, this));

  auto* footer = new Footer([this] { root_.setSelectedSection(MainSection::about); });
  footer->setObjectName(QStringLiteral("sidebar.footer"));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(20, 18, 20, 18);
  footerRow->setSpacing(12);
  auto* icon = new AppIconView(root.imageLookup(), footer);
  icon->setFixedSize(48, 48);
  // The icon and both labels let mouse events through, so a click on them still reaches the
  // footer.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  footerRow->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new OneLineLabel(qText(Config::appName));
  name->setObjectName(QStringLiteral("sidebar.appName"));
  name->setFont(systemFont(13, QFont::DemiBold));
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  version_->setObjectName(QStringLiteral("sidebar.version"));
  version_->setFont(textFont(TextStyle::caption));
  version_->setAttribute(Qt::WA_TransparentForMouseEvents);
  makeSecondary(version_);
  texts->addWidget(name);
  texts->addWidget(version_);
  footerRow->addLayout(texts, 1);
  column->addWidget(footer);

  refresh_.observe(root.softwareUpdateManager());
  refresh_.observe(root);
  refresh();
}

void Sidebar::showSelection(std::optional<MainSection> section) {
  // Blocking the list's signals keeps this selection change away from the itemSelectionChanged
  // handler, so it never calls setSelectedSection again.
  const QSignalBlocker blocker(list_);
  list_->clearSelection();
  // No selection shows the Features page, so its row is the one marked.
  const MainSection shown = orFeatures(section);
  // availableSections lists each section once, so exactly one row ends up selected and current.
  for (int index = 0; index < list_->count(); ++index) {
    QListWidgetItem* row = list_->item(index);
    if (row->data(sectionRole).toInt() == static_cast<int>(shown)) {
      row->setSelected(true);
      list_->setCurrentItem(row);
    }
  }
  list_->viewport()->update();
}

void Sidebar::refresh() {
  // The dot and the description go only on the About row, and only while the update manager holds
  // an available version.
  const bool updateAvailable = root_.softwareUpdateManager().availableVersion->has_value();
  for (int index = 0; index < list_->count(); ++index) {
    QListWidgetItem* row = list_->item(index);
    const bool about = row->data(sectionRole).toInt() == static_cast<int>(MainSection::about);
    row->setData(updateDotRole, about && updateAvailable);
    row->setData(Qt::AccessibleDescriptionRole,
                 about && updateAvailable ? QStringLiteral("New version available") : QString());
  }
  version_->setText(
      QString::fromStdString(ContentView::appShortVersionText(root_.models().bundle.get())));
  // Marking the selection again here keeps the list in step when the section changes elsewhere,
  // such as through the footer.
  showSelection(root_.selectedSection());
}

}  // namespace clikora::ui
