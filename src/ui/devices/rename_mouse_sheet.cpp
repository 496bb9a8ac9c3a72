/*
 * Builds the rename dialog around a draft name kept in the root view's shared state, not in the
 * field. Each edit writes the draft and notifies the root, and storedName() sanitizes the draft to
 * decide whether Save is enabled. save() passes the name and the identity from state to the device
 * manager, then accepts. Focus reaches the field through the main queue after the dialog is shown.
 */
#include "ui/devices/rename_mouse_sheet.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/mouse_device_manager.hpp"
#include "settings/unicode_text.hpp"
#include "ui/devices/sheet_parts.hpp"
#include "ui/widgets/prominent_button.hpp"
#include "ui/window/content_view.hpp"

namespace clikora::ui {

RenameMouseSheet::RenameMouseSheet(ContentView& root, QWidget* parent)
    : QDialog(parent),
      root_(root),
      field_(new QLineEdit(QString::fromStdString(root.state().deviceNameDraft))),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      save_(new ProminentButton(QStringLiteral("Save"))) {
  setObjectName(QStringLiteral("devices.renameSheet"));
  setWindowTitle(QStringLiteral("Rename Mouse"));
  setFixedWidth(sheetWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(20);
  // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  QWidget* header = sheetHeader(QStringLiteral("Rename Mouse"),
                                QStringLiteral("Choose a display name for this mouse."), 5, 0);
  stack->addWidget(header);

  field_->setObjectName(QStringLiteral("devices.renameSheet.name"));
  field_->setPlaceholderText(QStringLiteral("Mouse name"));
  field_->setAccessibleName(QStringLiteral("Mouse name"));
  // 48 is the two 24-pixel side margins, so the field spans the inner width: 400 - 48 = 352.
  field_->setFixedWidth(sheetWidth - 48);
  stack->addWidget(field_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_->setObjectName(QStringLiteral("devices.renameSheet.cancel"));
  save_->setObjectName(QStringLiteral("devices.renameSheet.save"));
  // Only Save is the default button, so Return triggers Save. With autoDefault off, focusing
  // Cancel does not make Cancel the Return target.
  cancel_->setAutoDefault(false);
  save_->setAutoDefault(false);
  save_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  stack->addLayout(buttons);

  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    root_.state().deviceNameDraft = text.toStdString();
    root_.notifyStateChanged();
    // Save is re-checked on each edit against the sanitized draft, so a draft of only spaces
    // leaves Save disabled.
    save_->setEnabled(!storedName().empty());
  });
  save_->setEnabled(!storedName().empty());
  // Escape reaches reject(): the sheet closes and nothing is saved.
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

void RenameMouseSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The field is focused once the sheet is up, not while it is being shown.
  QPointer<RenameMouseSheet> sheet(this);
  // The QPointer lets the queued call do nothing if the sheet is destroyed before it runs.
  root_.mainQueue()->async([sheet] {
    if (!sheet) return;
    sheet->field_->setFocus();
    sheet->root_.state().deviceNameFieldFocused = true;
  });
}

std::string RenameMouseSheet::storedName() const {
  return sanitizedName(root_.state().deviceNameDraft);
}

void RenameMouseSheet::save() {
  const std::string name = storedName();
  const auto& identity = root_.state().renamingDeviceID;
  // A missing identity or an empty name leaves the sheet open and saves nothing.
  if (!identity || name.empty()) return;
  root_.mouseDeviceManager().setDisplayName(name, *identity);
  accept();
}

}  // namespace clikora::ui
