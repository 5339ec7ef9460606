// Fuzzes the minisign parsers: the public-key file (as text and as configured Base64) and the
// signature file (as text and as a release record carries it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plataforma/atualizador/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vantri::plataforma::atualizador;
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  (void)ler_arquivo_chave_publica(texto);
  (void)ler_chave_publica_base64(texto);
  if (auto assinatura = ler_assinatura_lancamento(texto)) {
    // A parsed signature keeps the trusted comment to its line.
    if (assinatura->comentario_confiavel.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
