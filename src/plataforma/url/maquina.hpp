// The basic URL parser's state machine: its variables and one function per state. Shared by the
// files that implement the loop and the states; nothing outside the parser uses it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plataforma/url/parser.hpp"
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

// What a state does with each byte of a run it copies as a whole: keep it, percent-encode it, end
// the run there, or look at it more closely (a state that marks some bytes so says which).
// One table per state and percent-encode set, so each byte costs one look-up.
enum class Acao : unsigned char { manter = 0, codificar = 1, parar = 2, olhar = 3 };
using TabelaTrecho = std::array<Acao, 256>;
// The bytes of `conjunto` are encoded; those of `paradas` end the run ("\\" too when `especial`).
constexpr TabelaTrecho tabela_trecho(const ConjuntoCodificacao& conjunto, std::string_view paradas,
                                     bool especial) {
  TabelaTrecho t{};
  for (int b = 0; b < 256; ++b) t[b] = conjunto[b] ? Acao::codificar : Acao::manter;
  for (char c : paradas) t[static_cast<unsigned char>(c)] = Acao::parar;
  if (especial) t['\\'] = Acao::parar;
  return t;
}
// Tables for a state that depends on whether the URL is special: [0] not special, [1] special.
using TabelasTrecho = std::array<TabelaTrecho, 2>;
constexpr TabelasTrecho tabelas_trecho(const ConjuntoCodificacao& conjunto,
                                       std::string_view paradas) {
  return {tabela_trecho(conjunto, paradas, false), tabela_trecho(conjunto, paradas, true)};
}

// The first index from `i` on whose byte `tabela` does not mark `Acao::manter`, or the end of
// `input`. Eight bytes are looked up before one branch, as most bytes of a URL are kept.
inline std::size_t pular_mantidos(const TabelaTrecho& tabela, std::string_view input,
                                  std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t n = input.size();
  auto acao = [&](std::size_t k) { return static_cast<unsigned>(tabela[p[k]]); };
  for (; i + 8 <= n; i += 8)
    if ((acao(i) | acao(i + 1) | acao(i + 2) | acao(i + 3) | acao(i + 4) | acao(i + 5) |
         acao(i + 6) | acao(i + 7)) != 0)
      break;
  while (i < n && tabela[p[i]] == Acao::manter) ++i;
  return i;
}

// What a state asks of the loop after it ran.
enum class Passo { seguir, retornar, falhar };

class Maquina {
 public:
  static constexpr int kEof = -1;

  Maquina(std::string_view input, const VistaBase* base, Registro& url,
          std::optional<Estado> state_override, Estado inicial)
      : input_(input),
        base_(base),
        url_(url),
        override_(state_override),
        state_(inicial),
        scheme_(tipo_scheme(url.scheme)),
        buffer_(url.alocador()) {}

  Resultado rodar();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size()
               ? static_cast<unsigned char>(input_[i])
               : kEof;
  }
  // The input after the current code point ("remaining").
  std::string_view remaining() const {
    const auto inicio = static_cast<std::size_t>(pointer_ + 1);
    return inicio < input_.size() ? input_.substr(inicio) : std::string_view{};
  }
  bool special() const { return scheme_ != Scheme::outro; }
  template <typename S>
  void set_scheme(S&& scheme) {
    url_.scheme = std::forward<S>(scheme);
    scheme_ = tipo_scheme(url_.scheme);
  }
  // Appends the run that starts at the pointer and ends at the first byte `tabela` marks
  // `Acao::parar` (or the input's end) to `out`, percent-encoding the bytes `tabela` marks so;
  // returns its end.
  std::size_t codificar_trecho(Texto& out, const TabelaTrecho& tabela) const;
  void abrir_segmento();
  bool path_inteiro();
  // c is "/" or, in a special URL, "\".
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }

  void shorten_path();
  void append_path_segment(std::string_view segment) {
    url_.path.push_back('/');
    url_.path.append(segment);
  }

  Passo scheme_start(int c);
  Passo scheme(int c);
  Passo no_scheme(int c);
  Passo special_relative_or_authority(int c);
  Passo path_or_authority(int c);
  Passo relative(int c);
  Passo relative_slash(int c);
  Passo special_authority_slashes(int c);
  Passo special_authority_ignore_slashes(int c);
  Passo authority(int c);
  Passo host(int c);
  Passo port(int c);
  Passo file(int c);
  Passo file_slash(int c);
  Passo file_host(int c);
  Passo path_start(int c);
  Passo path(int c);
  Passo opaque_path(int c);
  Passo query(int c);
  Passo fragment(int c);

  std::string_view input_;
  const VistaBase* base_;
  Registro& url_;
  std::optional<Estado> override_;
  Estado state_;
  Scheme scheme_;  // which url_.scheme is; kept in step with every change of scheme
  std::ptrdiff_t pointer_ = 0;
  Texto buffer_;
  // Where the path segment being read starts inside url_.path, when one is open.
  static constexpr std::size_t kSemSegmento = static_cast<std::size_t>(-1);
  std::size_t segmento_ = kSemSegmento;
};

}  // namespace vantri::plataforma::url::detalhe
