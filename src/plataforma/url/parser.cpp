// The basic URL parser's entry and its states from scheme start to port
// (https://url.spec.whatwg.org/#concept-basic-url-parser).
#include "plataforma/url/parser.hpp"

#include <cstdint>
#include <cstring>

#include "plataforma/url/host.hpp"
#include "plataforma/url/maquina.hpp"
#include "plataforma/url/percent_encoding.hpp"
#include "plataforma/url/utf8.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

constexpr Paradas kFimComponente = paradas("/?#");

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
bool is_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Whether `input` holds an ASCII tab or newline, and whether it holds a byte >= 0x80; eight bytes
// at a time (a word has a byte equal to b when (w ^ b...b) has a zero byte).
struct Exame {
  bool tem_tab = false;
  bool nao_ascii = false;
};
Exame examinar(std::string_view input) {
  constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
  auto tem_zero = [](std::uint64_t v) { return (v - kUns) & ~v & kAltos; };
  std::uint64_t tab = 0, alto = 0;
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, input.data() + i, 8);
    alto |= w & kAltos;
    tab |= tem_zero(w ^ (kUns * '\t')) | tem_zero(w ^ (kUns * '\n')) | tem_zero(w ^ (kUns * '\r'));
  }
  Exame e{tab != 0, alto != 0};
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

std::size_t Maquina::fim_do_trecho(const Paradas& paradas, bool barra_invertida) const {
  for (auto i = static_cast<std::size_t>(pointer_); i < input_.size(); ++i) {
    const auto c = static_cast<unsigned char>(input_[i]);
    if (paradas[c] || (barra_invertida && c == '\\')) return i;
  }
  return input_.size();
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

// https://url.spec.whatwg.org/#scheme-start-state
Passo Maquina::scheme_start(int c) {
  if (is_alpha(c)) {
    buffer_.push_back(lower(c));
    state_ = Estado::scheme;
  } else if (!override_) {
    state_ = Estado::no_scheme;
    --pointer_;
  } else {
    return Passo::falhar;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#scheme-state
Passo Maquina::scheme(int c) {
  if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_.push_back(lower(c));
    return Passo::seguir;
  }
  if (c == ':') {
    if (override_) {
      if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) return Passo::retornar;
      if ((url_.includes_credentials() || url_.port) && buffer_ == "file") return Passo::retornar;
      if (url_.scheme == "file" && url_.host && url_.host->empty()) return Passo::retornar;
    }
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (override_) {
      if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
      return Passo::retornar;
    }
    if (url_.scheme == "file") {
      state_ = Estado::file;
    } else if (special() && base_ && base_->scheme == url_.scheme) {
      state_ = Estado::special_relative_or_authority;
    } else if (special()) {
      state_ = Estado::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = Estado::path_or_authority;
      ++pointer_;
    } else {
      url_.path.clear();
      url_.opaque_path = true;
      state_ = Estado::opaque_path;
    }
    return Passo::seguir;
  }
  if (!override_) {
    buffer_.clear();
    state_ = Estado::no_scheme;
    pointer_ = -1;  // start over from the first code point
    return Passo::seguir;
  }
  return Passo::falhar;
}

// https://url.spec.whatwg.org/#no-scheme-state
Passo Maquina::no_scheme(int c) {
  if (!base_ || (base_->opaque_path && c != '#')) return Passo::falhar;
  if (base_->opaque_path && c == '#') {
    set_scheme(base_->scheme);
    url_.path = base_->path;
    url_.opaque_path = true;
    if (base_->query) url_.query = std::string(*base_->query);
    url_.fragment.emplace();
    state_ = Estado::fragment;
  } else if (base_->scheme != "file") {
    state_ = Estado::relative;
    --pointer_;
  } else {
    state_ = Estado::file;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
Passo Maquina::special_relative_or_authority(int c) {
  if (c == '/' && remaining().starts_with('/')) {
    state_ = Estado::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = Estado::relative;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#path-or-authority-state
Passo Maquina::path_or_authority(int c) {
  if (c == '/') {
    state_ = Estado::authority;
  } else {
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#relative-state
Passo Maquina::relative(int c) {
  set_scheme(base_->scheme);
  if (is_slash(c)) {
    state_ = Estado::relative_slash;
    return Passo::seguir;
  }
  url_.username = base_->username;
  url_.password = base_->password;
  if (base_->host) url_.host = std::string(*base_->host);
  url_.port = base_->port;
  url_.path = base_->path;
  if (base_->query) url_.query = std::string(*base_->query);
  if (c == '?') {
    url_.query.emplace();
    state_ = Estado::query;
  } else if (c == '#') {
    url_.fragment.emplace();
    state_ = Estado::fragment;
  } else if (c != kEof) {
    url_.query.reset();
    shorten_path();
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#relative-slash-state
Passo Maquina::relative_slash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = Estado::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = Estado::authority;
  } else {
    url_.username = base_->username;
    url_.password = base_->password;
    if (base_->host) url_.host = std::string(*base_->host);
    url_.port = base_->port;
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
Passo Maquina::special_authority_slashes(int c) {
  state_ = Estado::special_authority_ignore_slashes;
  if (c == '/' && remaining().starts_with('/'))
    ++pointer_;
  else
    --pointer_;
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
Passo Maquina::special_authority_ignore_slashes(int c) {
  if (c != '/' && c != '\\') {
    state_ = Estado::authority;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#authority-state
// The standard reads the authority one code point at a time and encodes the userinfo at each "@".
// Encoding everything before the last "@" at once with the userinfo set gives the same username
// and password (an earlier "@" comes out as "%40" either way, and only the first ":" splits), so
// the authority is cut at its last "@" directly.
Passo Maquina::authority(int) {
  const auto inicio = static_cast<std::size_t>(pointer_);
  const auto autoridade = input_.substr(inicio, fim_do_trecho(kFimComponente, special_) - inicio);
  const auto arroba = autoridade.rfind('@');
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
Passo Maquina::host(int c) {
  if (override_ && url_.scheme == "file") {
    --pointer_;
    state_ = Estado::file_host;
  } else if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return Passo::falhar;
    if (override_ == Estado::hostname) return Passo::falhar;
    auto h = parse_host(buffer_, !special());
    if (!h) return Passo::falhar;
    url_.host = std::move(*h);
    buffer_.clear();
    state_ = Estado::port;
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    --pointer_;
    if (special() && buffer_.empty()) return Passo::falhar;
    if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port))
      return Passo::falhar;
    auto h = parse_host(buffer_, !special());
    if (!h) return Passo::falhar;
    url_.host = std::move(*h);
    buffer_.clear();
    state_ = Estado::path_start;
    if (override_) return Passo::retornar;
  } else {
    // The run of ordinary bytes goes to the buffer at once, brackets tracked byte by byte.
    auto i = static_cast<std::size_t>(pointer_);
    for (; i < input_.size(); ++i) {
      const char h = input_[i];
      if (h == '/' || h == '?' || h == '#' || (h == '\\' && special_) ||
          (h == ':' && !inside_brackets_))
        break;
      if (h == '[') inside_brackets_ = true;
      if (h == ']') inside_brackets_ = false;
    }
    buffer_.append(input_.substr(static_cast<std::size_t>(pointer_), i - pointer_));
    pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
  }
  return Passo::seguir;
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
      if (porta == default_port(url_.scheme))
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
