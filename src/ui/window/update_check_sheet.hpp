#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

#include "base/signal.hpp"
#include "platform/updater.hpp"
#include "ui/symbols/bundle_images.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace clikora::ui {

// What the update window says about a check the user started.
struct UpdateCheckText {
  QString title;
  QString detail;  // empty: no explanation line
};
[[nodiscard]] UpdateCheckText updateCheckText(const platform::UserUpdateCheck& check);

// The updater's window for a check the user started: the application's icon
// beside a title and an explanation; while the check runs, a busy bar and
// "Cancel"; once it has ended, its outcome and "OK".
class UpdateCheckSheet final : public QDialog {
  Q_OBJECT

 public:
  explicit UpdateCheckSheet(const ImageLookup& images, QWidget* parent = nullptr);

  void present(const platform::UserUpdateCheck& check);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString detail() const;
  [[nodiscard]] bool isChecking() const;

 private:
  void setWrappedText(QLabel* label, const QString& text);

  QLabel* title_;
  QLabel* detail_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QPushButton* ok_;
};

// Shows the updater's user checks over the main window. Each ask opens the
// sheet, or brings it forward, and the sheet follows the check to its outcome.
// A sheet the user closed stays closed until the next ask; checks made before the
// presenter existed are not shown.
class UpdateCheckPresenter final {
 public:
  // Opens the sheet where the window's sheets open.
  using OpenSheet = std::function<void(QDialog* sheet)>;

  UpdateCheckPresenter(platform::Updater::UserCheckState& check, ImageLookup images,
                       OpenSheet openSheet);
  ~UpdateCheckPresenter();
  UpdateCheckPresenter(const UpdateCheckPresenter&) = delete;
  UpdateCheckPresenter& operator=(const UpdateCheckPresenter&) = delete;

  // The open sheet; none while it is closed.
  [[nodiscard]] UpdateCheckSheet* sheet() const { return sheet_; }

 private:
  void follow(const platform::UserUpdateCheck& check);

  ImageLookup images_;
  OpenSheet openSheet_;
  int shownRequest_ = 0;
  QPointer<UpdateCheckSheet> sheet_;
  Subscription subscription_;
};

}  // namespace clikora::ui
