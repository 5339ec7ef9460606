// Fuzzes the safe form of a server-suggested download name: whatever the bytes, the result is one
// non-empty file name of valid UTF-8 within the length limit, without separators, control
// characters or a leading dot, and making it safe again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apoio/utf8.hpp"
#include "plataforma/shell/destino_download.hpp"

using vantri::testes::utf8_valido;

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
