// The bundle: the installed program directory that an update replaces. It holds the program at
// "bin/vantri" and the marker file "share/vantri/bundle"; a directory without the marker (a build
// tree, say) is not a bundle and is never replaced.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "plataforma/atualizador/erro.hpp"

namespace vantri::plataforma::atualizador {

inline constexpr std::string_view PROGRAMA_PACOTE = "bin/vantri";
inline constexpr std::string_view MARCADOR_PACOTE = "share/vantri/bundle";

// Whether `diretorio` holds the program (a regular file) and the marker.
bool eh_pacote(const std::filesystem::path& diretorio);

// The bundle of the running program, from /proc/self/exe: the directory above its "bin".
std::expected<std::filesystem::path, ErroAtualizador> localizar_pacote_em_execucao();

}  // namespace vantri::plataforma::atualizador
