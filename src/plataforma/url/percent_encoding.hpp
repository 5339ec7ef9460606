// Percent-encode sets and percent-encoding/decoding of bytes
// (https://url.spec.whatwg.org/#percent-encoded-bytes). Input is UTF-8, so "UTF-8 percent-encode a
// code point" is the same as encoding each of its bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vantri::plataforma::url::detalhe {

// A percent-encode set: true for every byte that must be encoded. Bytes >= 0x80 are always in.
using ConjuntoCodificacao = std::array<bool, 256>;

namespace conjuntos {

constexpr ConjuntoCodificacao com(ConjuntoCodificacao base, std::string_view extra) {
  for (char c : extra) base[static_cast<unsigned char>(c)] = true;
  return base;
}

// https://url.spec.whatwg.org/#c0-control-percent-encode-set
constexpr ConjuntoCodificacao c0_control = [] {
  ConjuntoCodificacao s{};
  for (int b = 0; b < 256; ++b) s[b] = b < 0x20 || b > 0x7E;
  return s;
}();
// https://url.spec.whatwg.org/#fragment-percent-encode-set
constexpr ConjuntoCodificacao fragment = com(c0_control, " \"<>`");
// https://url.spec.whatwg.org/#query-percent-encode-set
constexpr ConjuntoCodificacao query = com(c0_control, " \"#<>");
// https://url.spec.whatwg.org/#special-query-percent-encode-set
constexpr ConjuntoCodificacao special_query = com(query, "'");
// https://url.spec.whatwg.org/#path-percent-encode-set
constexpr ConjuntoCodificacao path = com(query, "?^`{}");
// https://url.spec.whatwg.org/#userinfo-percent-encode-set
constexpr ConjuntoCodificacao userinfo = com(path, "/:;=@[\\]|");
// https://url.spec.whatwg.org/#component-percent-encode-set
constexpr ConjuntoCodificacao component = com(userinfo, "$%&+,");

}  // namespace conjuntos

// https://url.spec.whatwg.org/#percent-encode: appends "%" and the byte's two upper-case hex
// digits. `Saida` is a std::string or a std::pmr::string.
template <typename Saida>
void percent_encode(Saida& out, unsigned char byte) {
  constexpr char hex[] = "0123456789ABCDEF";
  const char enc[3] = {'%', hex[byte >> 4], hex[byte & 0xF]};
  out.append(enc, 3);
}

// Appends `input` with every byte in `conjunto` percent-encoded.
template <typename Saida>
void codificar(Saida& out, std::string_view input, const ConjuntoCodificacao& conjunto) {
  // Copy runs that need no encoding in one go: most URL components have none.
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (!conjunto[b]) continue;
    out.append(input.substr(inicio, i - inicio));
    percent_encode(out, b);
    inicio = i + 1;
  }
  out.append(input.substr(inicio));
}

// https://url.spec.whatwg.org/#percent-decode: bytes, "%XX" with two hex digits decoded.
std::string decodificar(std::string_view input);

}  // namespace vantri::plataforma::url::detalhe
