// Extracting a release (.tar.gz of the bundle's contents) into a fresh directory, refusing anything
// that could reach outside it or smuggle in special files: absolute names, "..", links that leave
// the tree, hard links to files not in the archive, devices, FIFOs, sockets, set-id bits, and size
// or entry-count bombs. Only the .cpp sees libarchive.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "plataforma/atualizador/erro.hpp"

namespace vantri::plataforma::atualizador {

struct LimitesExtracao {
  std::uint64_t maximo_bytes = std::uint64_t{4} << 30;  // file contents, all entries together
  std::uint64_t maximo_entradas = 100000;
};

// Reads the archive from `fd`, from offset 0, into the existing empty directory `destino`. On
// failure `destino` may hold part of the archive; the caller removes it.
std::expected<void, ErroAtualizador> extrair_lancamento(int fd,
                                                        const std::filesystem::path& destino,
                                                        const LimitesExtracao& limites);

}  // namespace vantri::plataforma::atualizador
