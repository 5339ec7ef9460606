// A credential of the vault: its id and the check of it, the keychain query of its item, its
// state file and the directory the state files live under, random bytes, and its erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plataforma/chaveiro/chaveiro.hpp"
#include "plataforma/shell/controle_app.hpp"

namespace vantri::cofre_bio {

// The keychain service of every vault item.
inline constexpr std::string_view SERVICO_COFRE = "ai.vantri.tessavo.bio";

// 8 to 64 bytes, each from A-Z, a-z, 0-9, "-" and "_".
bool cred_id_valido(std::string_view id);

// n random bytes, or none when the system has none to give.
std::optional<plataforma::chaveiro::BytesSecretos> bytes_aleatorios(
    plataforma::chaveiro::Chaveiro& chaveiro, std::size_t n);

// The query that adds, probes, reads and deletes the item of one credential.
plataforma::chaveiro::Consulta consulta_base(std::string_view servico, std::string_view conta);

// base / "cofre-bio" / (id + ".estado"). The id is not checked here.
std::filesystem::path caminho_estado(const std::filesystem::path& base, std::string_view id);

// Deletes the keychain item and removes the state file of a valid id; an invalid id touches
// nothing. Reports nothing.
void apagar_item(plataforma::chaveiro::Chaveiro& chaveiro, const std::filesystem::path& base,
                 std::string_view id);

// The application data directory, or the temporary directory when it cannot be resolved.
std::filesystem::path diretorio_dados_app(const plataforma::shell::ControleApp& app);

// TMPDIR when set; else the per-user runtime directory (XDG_RUNTIME_DIR); else "/tmp".
std::filesystem::path diretorio_temporario();

// The whole state file, or none on any read error.
std::optional<std::vector<std::uint8_t>> ler_estado(const std::filesystem::path& caminho);

// Writes the state file, making its directory first; false on any error.
bool escrever_estado(const std::filesystem::path& caminho, std::span<const std::uint8_t> estado);

}  // namespace vantri::cofre_bio
