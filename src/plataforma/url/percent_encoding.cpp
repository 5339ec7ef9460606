// Percent-decoding (https://url.spec.whatwg.org/#percent-decode).
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {
// Returns -1 for any byte that is not a hex digit.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string decodificar(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A "%" needs two more bytes; otherwise it is copied as it stands, as is "%zz".
    if (input[i] == '%' && i + 2 < input.size()) {
      const int alto = valor_hex(input[i + 1]), baixo = valor_hex(input[i + 2]);
      if (alto >= 0 && baixo >= 0) {
        // For example, "%4a" gives 4*16+10 = 74, the byte 'J'.
        out.push_back(static_cast<char>(alto * 16 + baixo));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

}  // namespace vantri::plataforma::url::detalhe
