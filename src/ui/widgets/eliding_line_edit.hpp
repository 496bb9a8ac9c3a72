#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>

class QPainter;

namespace clikora::ui {

// A line edit that, while it is not being edited, shows a text too long for it
// cut at its tail with "…", so the reader sees that there is more. While it has
// the keyboard focus it shows and scrolls the whole text as any line edit does;
// its text is always the whole text; an edge past which the text runs then
// fades out, so a glyph cut there reads as text that goes on, not a clipped one.
class ElidingLineEdit final : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

  // The text as it is drawn now.
  [[nodiscard]] QString shownText() const;
  // The edges past which the text runs while it is being edited; none otherwise.
  [[nodiscard]] Qt::Edges fadedEdges() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where a line of text goes, as the line edit itself lays it out.
  [[nodiscard]] QRect lineRect() const;
  [[nodiscard]] bool elides() const;
  void fadeEdges(QPainter& painter) const;
};

}  // namespace clikora::ui
