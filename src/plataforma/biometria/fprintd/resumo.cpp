// libsodium's generichash over the reader and its fingers, each part ended by a NUL byte so that
// no two different lists give the same input.
#include "plataforma/biometria/fprintd/resumo.hpp"

#include <sodium.h>

#include <algorithm>

namespace vantri::plataforma::biometria::fprintd {

std::optional<std::vector<std::uint8_t>> resumo_estado_dominio(const std::string& leitor,
                                                               std::vector<std::string> dedos) {
  if (sodium_init() < 0) return std::nullopt;
  std::sort(dedos.begin(), dedos.end());
  crypto_generichash_state estado;
  crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES);
  auto juntar = [&](const std::string& parte) {
    crypto_generichash_update(&estado, reinterpret_cast<const unsigned char*>(parte.c_str()),
                              parte.size() + 1);
  };
  juntar("vantri-fprintd-1");
  juntar(leitor);
  for (const auto& dedo : dedos) juntar(dedo);
  std::vector<std::uint8_t> saida(crypto_generichash_BYTES);
  crypto_generichash_final(&estado, saida.data(), saida.size());
  return saida;
}

}  // namespace vantri::plataforma::biometria::fprintd
