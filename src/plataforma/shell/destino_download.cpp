// PLACEHOLDER: the safe destination proposal replaces this.
#include "plataforma/shell/destino_download.hpp"

namespace vantri::plataforma::shell {

std::expected<std::filesystem::path, std::string> propor_destino_download(
    const std::filesystem::path& pasta_downloads, std::string_view nome_sugerido) {
  return pasta_downloads / std::string(nome_sugerido);
}

}  // namespace vantri::plataforma::shell
