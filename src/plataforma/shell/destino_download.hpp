// The shell's proposal for where a download is saved: the Downloads folder (created if missing),
// the server's suggested name made safe, and a free name ("name (1).ext") when it is taken.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantri::plataforma::shell {

// Bytes a proposed name may take before its " (n)" counter: the counter still fits in NAME_MAX.
inline constexpr std::size_t LIMITE_BYTES_NOME_DOWNLOAD = 240;
// The name used when nothing of the suggestion survives.
inline constexpr std::string_view NOME_DOWNLOAD_PADRAO = "download";

// The suggested name as a single safe file name: path separators and control characters become
// "_", invalid UTF-8 too, bidirectional-override marks are dropped, leading dots and surrounding
// white space are removed, and a long name is cut at a character boundary keeping its extension.
std::string nome_download_seguro(std::string_view nome_sugerido);

// Creates `pasta_downloads` if needed and returns an absolute path in it under the safe form of
// `nome_sugerido`, or "stem (1).ext", "stem (2).ext"... when that name is taken (a dangling link
// counts as taken). Nothing is created in the folder: the caller must still refuse to overwrite
// (WebKit's allow-overwrite stays off), since two downloads proposed at the same moment can be
// given the same free name.
std::expected<std::filesystem::path, std::string> propor_destino_download(
    const std::filesystem::path& pasta_downloads, std::string_view nome_sugerido);

}  // namespace vantri::plataforma::shell
