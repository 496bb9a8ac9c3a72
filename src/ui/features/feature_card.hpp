#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/app_state.hpp"
#include "base/task_queue.hpp"
#include "ui/widgets/link_row.hpp"
#include "ui/widgets/model_refresh.hpp"

class QVBoxLayout;

namespace clikora::ui {

class Switch;
class SymbolView;

// What the feature cards work with: the model they read and write, the main queue
// their refreshes run on, the opener of web links and the root view's help alert.
struct FeatureCardContext {
  std::shared_ptr<AppState> appState;
  std::shared_ptr<MainQueue> mainQueue;
  UrlOpener openUrl;
  std::function<void()> showClickDebounceHelp;
};

// The settings a feature card shows below its header while the feature is on.
// The card refreshes it after every change of the model.
class FeatureCardBody : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  virtual void refresh() = 0;
};

// What one feature card shows in its header and which switch it binds.
struct FeatureCardSpec {
  QString name;  // object name of the card; its parts are named `<name>.<part>`
  std::string icon;
  QString title;
  QString subtitle;
  int titleSpacing = 6;
  Published<bool> AppState::*enabled = nullptr;
  // Whether the switch is disabled while the permission is missing.
  bool needsPermission = true;
  // Builds the settings shown while the feature is on; none for a card without.
  std::function<FeatureCardBody*()> makeBody;
};

// The content of one feature card (the page puts it in a settings card): a header with the
// feature's icon, title, subtitle and switch, and the feature's settings, which exist only while
// the switch is on. The switch writes the model; the card redraws from the model on the main
// queue's next turn after any change. Without the permission only the switch may be disabled: a
// shown body stays operable.
class FeatureCard final : public QWidget {
  Q_OBJECT

 public:
  FeatureCard(FeatureCardSpec spec, const FeatureCardContext& context, QWidget* parent = nullptr);
  ~FeatureCard() override;

  [[nodiscard]] Switch* toggle() const { return switch_; }
  [[nodiscard]] FeatureCardBody* body() const { return body_; }
  void refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  FeatureCardSpec spec_;
  std::shared_ptr<AppState> appState_;
  SymbolView* icon_;
  Switch* switch_;
  QVBoxLayout* stack_;
  FeatureCardBody* body_ = nullptr;
  ModelRefresh modelRefresh_;
};

}  // namespace clikora::ui
