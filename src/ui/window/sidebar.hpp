#pragma once

#include <QWidget>
#include <optional>

#include "ui/widgets/model_refresh.hpp"
#include "ui/window/main_section.hpp"

class QLabel;
class QListWidget;

namespace clikora::ui {

class ContentView;

// The sidebar: one row per section (General, Features, Devices, Activity,
// About), a dot on the About row while an update is available, and a footer with
// the application's icon, name and version, a click anywhere in which selects
// About. Choosing a row selects its section in the root view.
class Sidebar final : public QWidget {
  Q_OBJECT

 public:
  // Rows carry their section in this role, and whether they show the update dot.
  static constexpr int sectionRole = Qt::UserRole + 1;
  static constexpr int updateDotRole = Qt::UserRole + 2;

  explicit Sidebar(ContentView& root, QWidget* parent = nullptr);

  // Shows the root view's selection without choosing anything.
  void showSelection(std::optional<MainSection> section);

 private:
  void refresh();

  ContentView& root_;
  QListWidget* list_;
  QLabel* version_;
  ModelRefresh refresh_;
};

}  // namespace clikora::ui
