#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QWidget>
#include <string>
#include <string_view>

class QHBoxLayout;

namespace clikora::ui {

// A row of exclusive segments, at most one chosen. A click on a segment chooses
// it and emits segmentChosen(id); setCurrentId() from code emits nothing.
// Segments are named `<control>.<id>` after the control's objectName.
class SegmentedControl final : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(QWidget* parent = nullptr);

  // Adds a segment with a title, an optional symbol, and its id (0 or more).
  QAbstractButton* addSegment(const QString& title, int id, std::string_view symbol = {});
  [[nodiscard]] QAbstractButton* segment(int id) const { return group_.button(id); }
  [[nodiscard]] int count() const { return static_cast<int>(group_.buttons().size()); }

  // The chosen segment's id; -1 when none is chosen.
  [[nodiscard]] int currentId() const { return group_.checkedId(); }
  // Chooses a segment without emitting; an unknown id chooses none.
  void setCurrentId(int id);

 Q_SIGNALS:
  void segmentChosen(int id);

 private:
  void renameSegments();

  QButtonGroup group_;
  QHBoxLayout* layout_;
};

}  // namespace clikora::ui
