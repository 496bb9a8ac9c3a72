/*
 * Builds a sheet's header widget: a title label in the title2 style above a word-wrapped,
 * secondary-styled subtitle. The two are stacked with the caller's spacing and the same padding on
 * all four sides. The widget is returned without a parent, so the caller's layout takes it.
 */
#include "ui/devices/sheet_parts.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/widgets/text_styles.hpp"

namespace clikora::ui {

QWidget* sheetHeader(const QString& title, const QString& subtitle, int spacing, int padding) {
  auto* header = new QWidget;
  auto* stack = new QVBoxLayout(header);
  stack->setContentsMargins(padding, padding, padding, padding);
  stack->setSpacing(spacing);
  auto* titleLabel = new QLabel(title);
  titleLabel->setFont(textFont(TextStyle::title2));
  stack->addWidget(titleLabel);
  auto* subtitleLabel = new QLabel(subtitle);
  subtitleLabel->setFont(textFont(TextStyle::subheadline));
  subtitleLabel->setWordWrap(true);
  makeSecondary(subtitleLabel);
  stack->addWidget(subtitleLabel);
  return header;
}

}  // namespace clikora::ui
