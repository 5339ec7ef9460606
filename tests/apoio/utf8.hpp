// An independent UTF-8 well-formedness check for tests and fuzz targets: lead byte, length and
// continuation bytes (overlong forms and surrogates are not looked at).
#pragma once

#include <cstddef>
#include <string_view>

namespace vantri::testes {

inline bool utf8_valido(std::string_view texto) {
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

}  // namespace vantri::testes
