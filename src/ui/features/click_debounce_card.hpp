#pragma once

#include <vector>

#include "ui/features/feature_card.hpp"

class QLabel;
class QVBoxLayout;

namespace clikora::ui {

class RecordButton;
class TargetButtonRow;
class TextLinkButton;
class SymbolButton;

// The Click debounce card: the feature's switch and, while it is on, the recorded
// buttons (or a placeholder row when there are none), the record button, a hint
// while recording or else the link to report undetected mice, and the help
// button.
[[nodiscard]] FeatureCard* makeClickDebounceCard(const FeatureCardContext& context);

// The settings of the Click debounce card.
class ClickDebounceBody final : public FeatureCardBody {
  Q_OBJECT

 public:
  explicit ClickDebounceBody(const FeatureCardContext& context, QWidget* parent = nullptr);

  void refresh() override;
  [[nodiscard]] RecordButton* recordButton() const { return record_; }
  [[nodiscard]] const std::vector<TargetButtonRow*>& rows() const { return rows_; }

 private:
  void syncRows();
  void openReportLink() const;

  FeatureCardContext context_;
  QVBoxLayout* list_;
  QWidget* emptyRow_;
  std::vector<TargetButtonRow*> rows_;
  RecordButton* record_;
  QLabel* hint_;
  TextLinkButton* link_;
  SymbolButton* help_;
};

}  // namespace clikora::ui
