#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <memory>

#include "ui/widgets/model_refresh.hpp"

class QLabel;

namespace clikora::ui {

class ContentView;
class ProfileIconView;
class SymbolView;

// The Features page's profile pull-down. Its label is the active profile's icon
// and name (cut at its tail to keep the label 170 wide) with an up-down chevron;
// its menu lists every profile, the active one checked, switches on a click, and
// ends with "Manage Profiles...". It keeps no state: it redraws from the model.
class ProfileSwitcher final : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int labelWidth = 170;

  explicit ProfileSwitcher(ContentView& root, QWidget* parent = nullptr);
  ~ProfileSwitcher() override;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshLabel();
  void refreshMenu();

  ContentView& root_;
  QPointer<QMenu> menu_;
  QWidget* label_ = nullptr;
  ProfileIconView* icon_ = nullptr;
  QLabel* name_ = nullptr;
  SymbolView* chevron_ = nullptr;
  std::unique_ptr<ModelRefresh> refresh_;
};

}  // namespace clikora::ui
