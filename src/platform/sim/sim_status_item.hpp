#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status_item.hpp"

namespace clikora::sim {

class SimStatusItem;

// The status area as the test sees it: it makes items and lists those that are
// still shown (an item leaves when it is destroyed). Items may outlive it.
class SimStatusBar {
 public:
  SimStatusBar();
  std::unique_ptr<SimStatusItem> makeItem();
  // The items shown now, oldest first.
  [[nodiscard]] std::vector<SimStatusItem*> items() const { return *shown_; }
  // The one item shown; null when there is none (a test fails on more than one).
  [[nodiscard]] SimStatusItem* item() const;
  [[nodiscard]] int itemsMade() const { return itemsMade_; }

 private:
  std::shared_ptr<std::vector<SimStatusItem*>> shown_;
  int itemsMade_ = 0;
};

// A status item that records everything it is given and lets the test act as
// the user: open and close its menu, click the item and pick entries. Every
// top-level entry has an identity that an insertion renews and an in-place update
// keeps; a new menu keeps the identities of the entries that keep their place and
// kind, as a real item keeps their menu items.
class SimStatusItem final : public platform::StatusItem {
 public:
  explicit SimStatusItem(std::weak_ptr<std::vector<SimStatusItem*>> bar = {});
  ~SimStatusItem() override;

  // platform::StatusItem
  void setIcon(platform::StatusIcon icon) override { icons_.push_back(icon); }
  void setTitle(std::string title) override { title_ = std::move(title); }
  void setToolTip(std::string toolTip) override { toolTip_ = std::move(toolTip); }
  void setMenu(platform::StatusMenu menu) override;
  [[nodiscard]] const platform::StatusMenu& menu() const override { return menu_; }
  void updateEntry(std::size_t index, platform::StatusMenuEntry entry) override;
  void insertEntry(std::size_t index, platform::StatusMenuEntry entry) override;
  void removeEntry(std::size_t index) override;
  [[nodiscard]] bool canShowImage(const platform::StatusMenuImage& image) const override;
  [[nodiscard]] bool isShownByHost() const override { return shownByHost_; }
  void setListener(std::weak_ptr<platform::StatusItemListener> listener) override {
    listener_ = std::move(listener);
  }

  // Acting as the user.
  void open();
  void close();
  // A click on the item where it cannot open its menu.
  void clickItem();
  // Picks the entry reached by following titles through submenus; false when
  // there is none or it cannot be picked (disabled, a separator, a row, a submenu).
  bool activate(const std::vector<std::string>& titlePath);

  // Set-up and inspection.
  void addImage(platform::StatusMenuImage image) { images_.push_back(std::move(image)); }
  void setShownByHost(bool shown) { shownByHost_ = shown; }
  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] const std::vector<platform::StatusIcon>& icons() const { return icons_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::string& toolTip() const { return toolTip_; }
  [[nodiscard]] const std::vector<std::uint64_t>& entryIdentities() const { return identities_; }
  [[nodiscard]] int menusSet() const { return menusSet_; }
  // The titles of the top-level entries; a separator reads "-", a device row "row:" + its id.
  [[nodiscard]] std::vector<std::string> outline() const;

 private:
  std::weak_ptr<std::vector<SimStatusItem*>> bar_;
  std::weak_ptr<platform::StatusItemListener> listener_;
  std::vector<platform::StatusIcon> icons_;
  std::string title_;
  std::string toolTip_;
  platform::StatusMenu menu_;
  std::vector<std::uint64_t> identities_;
  std::uint64_t nextIdentity_ = 1;
  int menusSet_ = 0;
  bool open_ = false;
  bool shownByHost_ = true;
  std::vector<platform::StatusMenuImage> images_ = {
      {platform::StatusMenuImage::Source::symbol, "computermouse"},
      {platform::StatusMenuImage::Source::resource, "brand_logitech"}};
};

}  // namespace clikora::sim
