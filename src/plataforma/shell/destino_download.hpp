// The shell's proposal for where a download is saved: the Downloads folder (created if missing),
// the server's suggested name made safe, and a free name ("name (1).ext") when it is taken.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantri::plataforma::shell {

std::expected<std::filesystem::path, std::string> propor_destino_download(
    const std::filesystem::path& pasta_downloads, std::string_view nome_sugerido);

}  // namespace vantri::plataforma::shell
