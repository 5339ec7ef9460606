// UTF-8 validation and U+FFFD replacement following the Encoding Standard's UTF-8 decoder.
#include "plataforma/url/utf8.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// Length of the valid sequence at s[i], or 0 when the bytes there are not valid UTF-8; `*consumir`
// gets how many bytes the decoder consumes before reporting the error (the maximal subpart).
std::size_t sequencia(std::string_view s, std::size_t i, std::size_t* consumir) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  *consumir = 1;
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned char baixo = 0x80, alto = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) baixo = 0xA0;
    if (b0 == 0xED) alto = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) baixo = 0x90;
    if (b0 == 0xF4) alto = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < baixo || b > alto) return 0;
    baixo = 0x80;
    alto = 0xBF;
    *consumir = k + 1;
  }
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumir;
    const std::size_t n = sequencia(s, i, &consumir);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t consumir;
    const std::size_t n = sequencia(s, i, &consumir);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += consumir;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace vantri::plataforma::url::detalhe
