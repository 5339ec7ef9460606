// The opener plug-in: hands URLs to the system's default handler and reveals files in the file
// manager; its page script sends new-window links to "plugin:opener|open_url".
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::opener {

class Opener : public shell::Plugin {
 public:
  static constexpr std::string_view NOME = "opener";
  std::string_view nome() const override { return NOME; }

  // Opens `url` with the system's default handler for its scheme (or the named application).
  std::expected<void, std::string> abrir_url_externa(
      std::string_view url, std::optional<std::string_view> aplicativo = std::nullopt) const;
  // Shows `caminho` selected in a file-manager window.
  std::expected<void, std::string> revelar_no_finder(const std::filesystem::path& caminho) const;
};

std::unique_ptr<Opener> criar_opener();

}  // namespace vantri::plataforma::opener
