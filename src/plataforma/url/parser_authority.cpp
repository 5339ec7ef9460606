// The basic URL parser's authority, host and port states
// (https://url.spec.whatwg.org/#authority-state onwards).
#include "plataforma/url/host.hpp"
#include "plataforma/url/maquina.hpp"
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// The authority ends at "/", "?", "#" (and "\\" in a special URL); its "@"s are looked at.
constexpr TabelasTrecho kAutoridade = [] {
  TabelasTrecho t = tabelas_trecho(ConjuntoCodificacao{}, "/?#");
  for (auto& tabela : t) tabela['@'] = Acao::olhar;
  return t;
}();
// The bytes the host state must look at: the delimiters above, ":" and the brackets.
constexpr TabelasTrecho kHost = tabelas_trecho(ConjuntoCodificacao{}, "/?#:[]");

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// https://url.spec.whatwg.org/#authority-state
// The standard reads the authority one code point at a time and encodes the userinfo at each "@".
// Encoding everything before the last "@" at once with the userinfo set gives the same username
// and password (an earlier "@" comes out as "%40" either way, and only the first ":" splits), so
// the authority is cut at its last "@" directly.
Passo Maquina::authority(int) {
  const auto inicio = static_cast<std::size_t>(pointer_);
  const TabelaTrecho& tabela = kAutoridade[special()];
  auto fim = inicio;
  auto arroba = std::string_view::npos;  // the last "@", from the authority's start
  while ((fim = pular_mantidos(tabela, input_, fim)) < input_.size() &&
         tabela[static_cast<unsigned char>(input_[fim])] != Acao::parar)
    arroba = fim++ - inicio;
  const auto autoridade = input_.substr(inicio, fim - inicio);
  if (arroba != std::string_view::npos) {
    const auto userinfo = autoridade.substr(0, arroba);
    const auto dois_pontos = userinfo.find(':');
    codificar(url_.username, userinfo.substr(0, dois_pontos), conjuntos::userinfo);
    if (dois_pontos != std::string_view::npos)
      codificar(url_.password, userinfo.substr(dois_pontos + 1), conjuntos::userinfo);
    if (arroba + 1 == autoridade.size()) return Passo::falhar;  // no host after the "@"
    pointer_ = static_cast<std::ptrdiff_t>(inicio + arroba);    // the host starts after it
  } else {
    pointer_ = static_cast<std::ptrdiff_t>(inicio) - 1;
  }
  state_ = Estado::host;
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#host-state (also the hostname state)
// The standard appends code points to its buffer until a delimiter; that buffer is always the run
// of input from the pointer to the delimiter, so it is read in one turn and used where it lies.
Passo Maquina::host(int) {
  if (override_ && scheme_ == Scheme::file) {
    --pointer_;
    state_ = Estado::file_host;
    return Passo::seguir;
  }
  const auto inicio = static_cast<std::size_t>(pointer_);
  bool inside_brackets = false;
  auto i = inicio;
  while ((i = pular_mantidos(kHost[special()], input_, i)) < input_.size()) {
    const char h = input_[i];
    if (h == '[')
      inside_brackets = true;
    else if (h == ']')
      inside_brackets = false;
    else if (h != ':' || !inside_brackets)
      break;
    ++i;
  }
  const std::string_view buffer = input_.substr(inicio, i - inicio);
  pointer_ = static_cast<std::ptrdiff_t>(i);
  const bool porta = i < input_.size() && input_[i] == ':';
  if (porta) {
    if (buffer.empty()) return Passo::falhar;
    if (override_ == Estado::hostname) return Passo::falhar;
  } else {  // EOF, "/", "?", "#", or "\\" in a special URL
    --pointer_;
    if (special() && buffer.empty()) return Passo::falhar;
    if (override_ && buffer.empty() && (url_.includes_credentials() || url_.port))
      return Passo::falhar;
  }
  Texto h(url_.alocador());
  if (!parse_host(buffer, !special(), h)) return Passo::falhar;
  url_.host = std::move(h);
  if (porta) {
    state_ = Estado::port;
    return Passo::seguir;
  }
  state_ = Estado::path_start;
  return override_ ? Passo::retornar : Passo::seguir;
}

// https://url.spec.whatwg.org/#port-state
Passo Maquina::port(int c) {
  if (is_digit(c)) {
    buffer_.push_back(static_cast<char>(c));
    return Passo::seguir;
  }
  if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || override_) {
    if (!buffer_.empty()) {
      std::uint32_t valor = 0;
      for (char d : buffer_) {
        valor = valor * 10 + static_cast<std::uint32_t>(d - '0');
        if (valor > 65535) return Passo::falhar;
      }
      const auto porta = static_cast<std::uint16_t>(valor);
      if (porta == default_port(scheme_))
        url_.port.reset();
      else
        url_.port = porta;
      buffer_.clear();
      if (override_) return Passo::retornar;
    }
    if (override_) return Passo::falhar;
    state_ = Estado::path_start;
    --pointer_;
    return Passo::seguir;
  }
  return Passo::falhar;
}

}  // namespace vantri::plataforma::url::detalhe
