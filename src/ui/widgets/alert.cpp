/*
 * Builds message boxes with the program's name as window title and the caller's title as the main
 * text, then widens the label that shows the informative text. setAlertMessage finds that label
 * among the box's children by its text, so it only works after the text is set.
 */
#include "ui/widgets/alert.hpp"

#include <algorithm>

#include "settings/config.hpp"
#include "ui/qt_text.hpp"

namespace clikora::ui {

namespace {

// The width an alert's message wraps at.
constexpr int kAlertMessageWidth = 380;

}  // namespace

QMessageBox* makeAlert(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                       const QString& message, const QString& objectName) {
  auto* alert = new QMessageBox(icon, qText(Config::appName), title, QMessageBox::Ok, parent);
  alert->setObjectName(objectName);
  setAlertMessage(alert, message);
  alert->setEscapeButton(QMessageBox::Ok);
  alert->setWindowModality(Qt::WindowModal);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  return alert;
}

QLabel* setAlertMessage(QMessageBox* alert, const QString& message) {
  alert->setInformativeText(message);
  for (QLabel* label : alert->findChildren<QLabel*>()) {
    // The first label whose text equals the message is taken as the message's label.
    if (label->text() != message) continue;
    int widest = 0;
    for (const QString& line : message.split(QLatin1Char('\n')))
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    // The widest line, capped at the wrap width, so a short message is not padded out.
    label->setMinimumWidth(std::min(kAlertMessageWidth, widest));
    return label;
  }
  return nullptr;
}

}  // namespace clikora::ui
