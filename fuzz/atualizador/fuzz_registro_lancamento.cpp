// Fuzzes the release record reader with arbitrary bytes as the endpoint's answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plataforma/atualizador/registro_lancamento.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vantri::plataforma::atualizador;
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  if (auto lancamento = ler_registro_lancamento(texto, "linux-x86_64")) {
    if (lancamento->url.scheme() != "https") __builtin_trap();
  }
  return 0;
}
