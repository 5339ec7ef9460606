// The basic URL parser's entry (https://url.spec.whatwg.org/#concept-basic-url-parser): input
// clean-up, the state machine's loop, and the helpers that copy or encode runs of bytes.
#include "plataforma/url/parser.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plataforma/url/maquina.hpp"
#include "plataforma/url/percent_encoding.hpp"
#include "plataforma/url/utf8.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Whether `input` holds an ASCII tab or newline, and whether it holds a byte >= 0x80: sixteen bytes
// at a time with SSE2 (every x86-64 has it), else eight at a time in a word (a word has a byte
// equal to b when (w ^ b...b) has a zero byte).
struct Exame {
  bool tem_tab = false;
  bool nao_ascii = false;
};
Exame examinar(std::string_view input) {
  std::size_t i = 0;
  Exame e;
#if defined(__SSE2__)
  __m128i tab = _mm_setzero_si128(), alto = _mm_setzero_si128();
  const __m128i t = _mm_set1_epi8('\t'), n = _mm_set1_epi8('\n'), r = _mm_set1_epi8('\r');
  auto bloco = [&](std::size_t k) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input.data() + k));
    alto = _mm_or_si128(alto, w);
    tab = _mm_or_si128(tab, _mm_or_si128(_mm_cmpeq_epi8(w, t),
                                         _mm_or_si128(_mm_cmpeq_epi8(w, n), _mm_cmpeq_epi8(w, r))));
  };
  for (; i + 16 <= input.size(); i += 16) bloco(i);
  // The last bytes in one more block that overlaps the one before, when the input has 16 bytes.
  if (i < input.size() && input.size() >= 16) {
    bloco(input.size() - 16);
    i = input.size();
  }
  e.tem_tab = _mm_movemask_epi8(tab) != 0;
  e.nao_ascii = _mm_movemask_epi8(alto) != 0;
#else
  constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
  auto tem_zero = [](std::uint64_t v) { return (v - kUns) & ~v & kAltos; };
  std::uint64_t tab = 0, alto = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, input.data() + i, 8);
    alto |= w & kAltos;
    tab |= tem_zero(w ^ (kUns * '\t')) | tem_zero(w ^ (kUns * '\n')) | tem_zero(w ^ (kUns * '\r'));
  }
  e = {tab != 0, alto != 0};
#endif
  for (; i < input.size(); ++i) {
    e.tem_tab |= is_tab_or_newline(input[i]);
    e.nao_ascii |= static_cast<unsigned char>(input[i]) >= 0x80;
  }
  return e;
}

}  // namespace

Resultado basic_url_parse(std::string_view input, const VistaBase* base, Registro& url,
                          std::optional<Estado> state_override) {
  if (!state_override) {
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  }
  // Copies are made only for the rare inputs that need them: tabs or newlines to remove, or bytes
  // that are not UTF-8 (decoded, as the standard's input would be, to U+FFFD).
  std::string limpo;
  const auto [tem_tab, nao_ascii] = examinar(input);
  if (tem_tab) {
    limpo.reserve(input.size());
    for (char c : input)
      if (!is_tab_or_newline(c)) limpo.push_back(c);
    input = limpo;
  }
  if (nao_ascii && !is_valid_utf8(input)) {
    limpo = replace_invalid_utf8(input);
    input = limpo;
  }
  Maquina maquina(input, base, url, state_override, state_override.value_or(Estado::scheme_start));
  return maquina.rodar();
}

std::size_t Maquina::codificar_trecho(Texto& out, const TabelaTrecho& tabela) const {
  std::size_t copiar_de = static_cast<std::size_t>(pointer_), i = copiar_de;
  while ((i = pular_mantidos(tabela, input_, i)) < input_.size()) {
    const auto c = static_cast<unsigned char>(input_[i]);
    if (tabela[c] == Acao::parar) break;
    out.append(input_.data() + copiar_de, i - copiar_de);
    percent_encode(out, c);
    copiar_de = ++i;
  }
  out.append(input_.data() + copiar_de, i - copiar_de);
  return i;
}

Resultado Maquina::rodar() {
  for (;;) {
    const int c = at(pointer_);
    Passo passo = Passo::seguir;
    switch (state_) {
      case Estado::scheme_start:
        passo = scheme_start(c);
        break;
      case Estado::scheme:
        passo = scheme(c);
        break;
      case Estado::no_scheme:
        passo = no_scheme(c);
        break;
      case Estado::special_relative_or_authority:
        passo = special_relative_or_authority(c);
        break;
      case Estado::path_or_authority:
        passo = path_or_authority(c);
        break;
      case Estado::relative:
        passo = relative(c);
        break;
      case Estado::relative_slash:
        passo = relative_slash(c);
        break;
      case Estado::special_authority_slashes:
        passo = special_authority_slashes(c);
        break;
      case Estado::special_authority_ignore_slashes:
        passo = special_authority_ignore_slashes(c);
        break;
      case Estado::authority:
        passo = authority(c);
        break;
      case Estado::host:
      case Estado::hostname:
        passo = host(c);
        break;
      case Estado::port:
        passo = port(c);
        break;
      case Estado::file:
        passo = file(c);
        break;
      case Estado::file_slash:
        passo = file_slash(c);
        break;
      case Estado::file_host:
        passo = file_host(c);
        break;
      case Estado::path_start:
        passo = path_start(c);
        break;
      case Estado::path:
        passo = path(c);
        break;
      case Estado::opaque_path:
        passo = opaque_path(c);
        break;
      case Estado::query:
        passo = query(c);
        break;
      case Estado::fragment:
        passo = fragment(c);
        break;
    }
    if (passo == Passo::retornar) return Resultado::ok;
    if (passo == Passo::falhar) return Resultado::falha;
    if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return Resultado::ok;
    ++pointer_;
  }
}

}  // namespace vantri::plataforma::url::detalhe
