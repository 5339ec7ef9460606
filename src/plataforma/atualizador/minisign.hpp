// Minisign public keys and signatures: parsing the two file formats and verifying a file against
// them, streaming it in constant memory. Only this file's .cpp sees libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "plataforma/atualizador/erro.hpp"

namespace vantri::plataforma::atualizador {

using IdChave = std::array<std::uint8_t, 8>;

struct ChavePublica {
  IdChave id{};
  std::array<std::uint8_t, 32> chave{};
};

enum class AlgoritmoAssinatura {
  prehash,  // "ED": Ed25519 over the BLAKE2b-512 digest of the file (minisign's default)
  legado,   // "Ed": Ed25519 over the file itself (minisign -l)
};

struct Assinatura {
  AlgoritmoAssinatura algoritmo = AlgoritmoAssinatura::prehash;
  IdChave id{};
  std::array<std::uint8_t, 64> assinatura{};
  std::string comentario_confiavel;                  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> assinatura_global{};  // over assinatura ‖ comentario_confiavel
};

// The text of a public-key file: "untrusted comment: ..." then Base64 of "Ed" ‖ key id ‖ key.
std::expected<ChavePublica, ErroAtualizador> ler_arquivo_chave_publica(std::string_view texto);
// The configured form: standard Base64 of the whole public-key file.
std::expected<ChavePublica, ErroAtualizador> ler_chave_publica_base64(std::string_view base64);

// The text of a signature file (four lines).
std::expected<Assinatura, ErroAtualizador> ler_arquivo_assinatura(std::string_view texto);
// A signature as a release record carries it: the signature file's text, or its standard Base64.
std::expected<Assinatura, ErroAtualizador> ler_assinatura_lancamento(std::string_view valor);

// Checks the key id and the trusted comment's global signature, then the file read from `fd`
// from offset 0 to its end. The descriptor's offset is left unspecified.
std::expected<void, ErroAtualizador> verificar_arquivo(int fd, const ChavePublica& chave,
                                                       const Assinatura& assinatura);

}  // namespace vantri::plataforma::atualizador
