/*
 * Implements the simulated status bar and its items. The bar and its items share one vector of
 * shown item pointers: the bar appends each item it makes, and each item removes itself when
 * destroyed through a weak pointer, so an item that outlives the bar skips that step. Each item
 * keeps an identities_ vector parallel to its top-level menu entries. setMenu, insertEntry and
 * removeEntry keep the two vectors the same length, and updateEntry leaves the identities alone.
 * activate walks submenus by title and runs the chosen entry's action.
 */
#include "platform/sim/sim_status_item.hpp"

#include <algorithm>
#include <stdexcept>

namespace clikora::sim {

using platform::StatusMenuEntry;
using platform::StatusMenuEntryKind;

SimStatusBar::SimStatusBar() : shown_(std::make_shared<std::vector<SimStatusItem*>>()) {}

std::unique_ptr<SimStatusItem> SimStatusBar::makeItem() {
  auto item = std::make_unique<SimStatusItem>(shown_);
  shown_->push_back(item.get());
  ++itemsMade_;
  return item;
}

SimStatusItem* SimStatusBar::item() const {
  // Throws instead of picking one, so a test expecting a single item fails when several are shown;
  // with none shown it returns null.
  if (shown_->size() > 1) throw std::logic_error("more than one status item is shown");
  return shown_->empty() ? nullptr : shown_->front();
}

SimStatusItem::SimStatusItem(std::weak_ptr<std::vector<SimStatusItem*>> bar)
    : bar_(std::move(bar)) {}

SimStatusItem::~SimStatusItem() {
  if (auto shown = bar_.lock()) std::erase(*shown, this);
}

void SimStatusItem::setMenu(platform::StatusMenu menu) {
  std::vector<std::uint64_t> identities;
  for (std::size_t index = 0; index < menu.entries.size(); ++index) {
    // An entry keeps its identity only when the old menu had an entry of the same kind at that
    // index. For example, old [command, separator] with identities [1, 2] and new [command,
    // toggle, command] give [1, 3, 4].
    const bool kept = index < menu_.entries.size() && index < identities_.size() &&
                      menu_.entries[index].kind == menu.entries[index].kind;
    identities.push_back(kept ? identities_[index] : nextIdentity_++);
  }
  menu_ = std::move(menu);
  identities_ = std::move(identities);
  ++menusSet_;
}

void SimStatusItem::updateEntry(std::size_t index, StatusMenuEntry entry) {
  if (index < menu_.entries.size()) menu_.entries[index] = std::move(entry);
}

void SimStatusItem::insertEntry(std::size_t index, StatusMenuEntry entry) {
  // An index past the end appends the entry rather than being refused.
  index = std::min(index, menu_.entries.size());
  const auto offset = static_cast<std::ptrdiff_t>(index);
  menu_.entries.insert(menu_.entries.begin() + offset, std::move(entry));
  identities_.insert(identities_.begin() + offset, nextIdentity_++);
}

void SimStatusItem::removeEntry(std::size_t index) {
  // An out-of-range index is ignored, so entries and identities stay aligned.
  if (index >= menu_.entries.size()) return;
  const auto offset = static_cast<std::ptrdiff_t>(index);
  menu_.entries.erase(menu_.entries.begin() + offset);
  identities_.erase(identities_.begin() + offset);
}

bool SimStatusItem::canShowImage(const platform::StatusMenuImage& image) const {
  return std::find(images_.begin(), images_.end(), image) != images_.end();
}

void SimStatusItem::open() {
  open_ = true;
  if (auto listener = listener_.lock()) listener->statusMenuWillOpen();
}

void SimStatusItem::close() {
  open_ = false;
  if (auto listener = listener_.lock()) listener->statusMenuDidClose();
}

void SimStatusItem::clickItem() {
  if (auto listener = listener_.lock()) listener->statusItemActivated();
}

bool SimStatusItem::activate(const std::vector<std::string>& titlePath) {
  const std::vector<StatusMenuEntry>* level = &menu_.entries;
  const StatusMenuEntry* found = nullptr;
  for (const std::string& title : titlePath) {
    if (level == nullptr) return false;
    const auto match = std::find_if(level->begin(), level->end(), [&](const StatusMenuEntry& e) {
      return e.kind != StatusMenuEntryKind::separator && e.title == title;
    });
    if (match == level->end()) return false;
    found = &*match;
    level = &match->children;
  }
  // An empty path leaves found null, so nothing is picked.
  if (found == nullptr || !found->enabled) return false;
  if (found->kind != StatusMenuEntryKind::toggle && found->kind != StatusMenuEntryKind::command)
    return false;
  // The action may replace the menu: call a copy.
  const StatusMenuEntry::Action action = found->action;
  // The action gets the negation of checked, so a checked toggle is asked to turn off; a command
  // gets the same flag.
  const bool requested = !found->checked;
  if (action) action(requested);
  return true;
}

std::vector<std::string> SimStatusItem::outline() const {
  std::vector<std::string> titles;
  for (const StatusMenuEntry& entry : menu_.entries) {
    switch (entry.kind) {
      case StatusMenuEntryKind::separator:
        titles.emplace_back("-");
        break;
      case StatusMenuEntryKind::deviceRow:
        titles.push_back("row:" + entry.representedID.value_or(""));
        break;
      default:
        titles.push_back(entry.title);
    }
  }
  return titles;
}

}  // namespace clikora::sim
