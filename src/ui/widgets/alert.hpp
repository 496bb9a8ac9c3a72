#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace clikora::ui {

// A window-modal message box with one "OK" button, closed by it or by Escape,
// deleted once closed. Its title heads the body; the title bar names the
// program, so the title is not shown twice.
[[nodiscard]] QMessageBox* makeAlert(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& message, const QString& objectName);

// Sets an alert's message and lets it take a readable width: a message box sizes
// itself to its title and would otherwise wrap a paragraph into a narrow column.
// Returns the label that shows the message.
QLabel* setAlertMessage(QMessageBox* alert, const QString& message);

}  // namespace clikora::ui
