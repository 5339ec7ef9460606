// Fuzzes the safe form of a server-suggested download name: whatever the bytes, the result is one
// non-empty file name of valid UTF-8 within the length limit, without separators, control
// characters or a leading dot, and making it safe again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plataforma/shell/destino_download.hpp"

namespace {

bool utf8_valido(std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    auto c = static_cast<unsigned char>(texto[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > texto.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(texto[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vantri::plataforma::shell;
  std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
  auto nome = nome_download_seguro(entrada);
  if (nome.empty() || nome.size() > LIMITE_BYTES_NOME_DOWNLOAD) std::abort();
  if (!utf8_valido(nome)) std::abort();
  if (nome.front() == '.' || nome.front() == ' ' || nome.back() == ' ') std::abort();
  for (unsigned char c : nome) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') std::abort();
  }
  if (nome_download_seguro(nome) != nome) std::abort();
  return 0;
}
