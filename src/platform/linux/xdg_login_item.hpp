#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/login_item.hpp"

namespace clikora::platform {

// The login item as an XDG autostart entry: `<autostart>/com.orvane.Presswick.desktop`
// in the user's autostart folder (`$XDG_CONFIG_HOME/autostart`, by default
// `~/.config/autostart`). An entry there that says Hidden=true counts as not
// registered and hides an entry of the same name in the system folders
// (`$XDG_CONFIG_DIRS/*/autostart`). Registering writes the entry atomically;
// unregistering removes it, or writes a hidden one when a system entry would
// otherwise still start the program.
class XdgLoginItem final : public LoginItem {
 public:
  static constexpr std::string_view kFileName = "com.orvane.Presswick.desktop";

  struct Options {
    std::filesystem::path autostartDirectory;  // empty: the user's autostart folder
    std::vector<std::filesystem::path> systemAutostartDirectories;  // empty: from XDG_CONFIG_DIRS
    std::filesystem::path executable;                               // empty: the running executable
  };

  XdgLoginItem();
  explicit XdgLoginItem(Options options);

  [[nodiscard]] LoginItemStatus status() const override;
  std::optional<std::string> registerItem() override;
  std::optional<std::string> unregisterItem() override;

  [[nodiscard]] std::filesystem::path entryPath() const;

  // The executable path as one argument of an Exec line, quoted and escaped;
  // none for a path that cannot be written there (a line break or a control character).
  [[nodiscard]] static std::optional<std::string> execArgument(const std::string& path);

 private:
  Options options_;
};

}  // namespace clikora::platform
