// Installing a verified release over the bundle: extraction into a fresh sibling directory, then
// one atomic exchange of the two directories. The exchange is the only step that touches the
// bundle, so a failure or a kill at any earlier point leaves it whole.
#pragma once

#include <expected>
#include <filesystem>

#include "plataforma/atualizador/descritor.hpp"
#include "plataforma/atualizador/erro.hpp"
#include "plataforma/atualizador/extracao.hpp"

namespace vantri::plataforma::atualizador {

// An anonymous file in `diretorio` (same filesystem as the bundle), read-write, gone when closed.
std::expected<Descritor, ErroAtualizador> criar_arquivo_anonimo(
    const std::filesystem::path& diretorio);

// Whether the bundle's parent directory lets this process create and rename entries in it.
bool pode_instalar_em(const std::filesystem::path& pacote);

// Extracts the archive read from `fd` beside `pacote` and swaps it in; the old bundle is removed.
// Refuses an archive that does not hold a bundle. One install at a time per bundle (a lock on
// its parent directory); leftovers of an install that was killed are removed first.
std::expected<void, ErroAtualizador> instalar_lancamento(int fd,
                                                         const std::filesystem::path& pacote,
                                                         const LimitesExtracao& limites);

}  // namespace vantri::plataforma::atualizador
