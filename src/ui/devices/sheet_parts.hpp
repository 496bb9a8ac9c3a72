#pragma once

#include <QString>

class QWidget;

namespace clikora::ui {

// The head of a sheet: its title over a line that says what to do, `spacing`
// apart, with `padding` on every side.
[[nodiscard]] QWidget* sheetHeader(const QString& title, const QString& subtitle, int spacing,
                                   int padding);

}  // namespace clikora::ui
