#pragma once

#include <QFrame>
#include <memory>

#include "app/app_state.hpp"
#include "base/task_queue.hpp"
#include "platform/accessibility.hpp"
#include "ui/widgets/model_refresh.hpp"

class QPushButton;

namespace clikora::ui {

// Tells the user that input access is missing, while it is: "Settings" shows
// where to grant it, "Check" asks the system again (which may prompt). It is
// present exactly while the model says access is not granted; nothing polls.
class PermissionBanner final : public QFrame {
  Q_OBJECT

 public:
  PermissionBanner(std::shared_ptr<AppState> appState, platform::Accessibility& accessibility,
                   std::shared_ptr<MainQueue> mainQueue, QWidget* parent = nullptr);

  // Names the banner `<prefix>` and its buttons `<prefix>.settings` and `<prefix>.check`.
  void setNames(const QString& prefix);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<AppState> appState_;
  QPushButton* settings_;
  QPushButton* check_;
  ModelRefresh refresh_;
};

}  // namespace clikora::ui
