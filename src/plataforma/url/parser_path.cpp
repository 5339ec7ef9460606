// The basic URL parser's file, path, query and fragment states
// (https://url.spec.whatwg.org/#file-state onwards).
#include <algorithm>

#include "plataforma/url/host.hpp"
#include "plataforma/url/maquina.hpp"
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// A path segment ends at "/" (and "\\" in a special URL), and at "?" or "#" unless a setter parses
// the path alone.
constexpr TabelasTrecho kSegmento = tabelas_trecho(conjuntos::path, "/?#");
constexpr TabelasTrecho kSegmentoOverride = tabelas_trecho(conjuntos::path, "/");
// A space is looked at by itself: it is encoded only just before a query or fragment.
constexpr TabelaTrecho kOpaco = tabela_trecho(conjuntos::c0_control, "?# ", false);
// [0] a query of a URL that is not special, [1] of a special one.
constexpr TabelasTrecho kQuery = {tabela_trecho(conjuntos::query, "#", false),
                                  tabela_trecho(conjuntos::special_query, "#", false)};
constexpr TabelasTrecho kQueryOverride = {tabela_trecho(conjuntos::query, "", false),
                                          tabela_trecho(conjuntos::special_query, "", false)};
constexpr TabelaTrecho kFragment = tabela_trecho(conjuntos::fragment, "", false);
// A whole path: "/" is kept with the rest; "." and "%" are looked at, as a dot segment starts with
// one of them, and so is "\\" in a special URL, which stands for "/".
constexpr TabelasTrecho kPathInteiro = [] {
  TabelasTrecho t = tabelas_trecho(conjuntos::path, "?#");
  for (auto& tabela : t) tabela['.'] = tabela['%'] = Acao::olhar;
  t[1]['\\'] = Acao::olhar;
  return t;
}();

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool iguala(std::string_view s, std::string_view minusculo) {
  if (s.size() != minusculo.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (lower(s[i]) != minusculo[i]) return false;
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || iguala(s, "%2e"); }
// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot(std::string_view s) {
  return s == ".." || iguala(s, ".%2e") || iguala(s, "%2e.") || iguala(s, "%2e%2e");
}

}  // namespace

// https://url.spec.whatwg.org/#shorten-a-urls-path
void Maquina::shorten_path() {
  auto& path = url_.path;
  const auto ultima_barra = path.rfind('/');
  if (ultima_barra == std::string::npos) return;  // empty list
  if (scheme_ == Scheme::file && ultima_barra == 0 &&
      is_normalized_windows_drive_letter(path.substr(1)))
    return;
  path.resize(ultima_barra);
}

// https://url.spec.whatwg.org/#file-state
Passo Maquina::file(int c) {
  set_scheme("file");
  url_.host.emplace(url_.alocador());
  if (c == '/' || c == '\\') {
    state_ = Estado::file_slash;
  } else if (base_ && base_->scheme == "file") {
    if (base_->host)
      url_.host.emplace(*base_->host, url_.alocador());
    else
      url_.host.reset();
    url_.path = base_->path;
    if (base_->query) url_.query.emplace(*base_->query, url_.alocador());
    if (c == '?') {
      url_.query.emplace(url_.alocador());
      state_ = Estado::query;
    } else if (c == '#') {
      url_.fragment.emplace(url_.alocador());
      state_ = Estado::fragment;
    } else if (c != kEof) {
      url_.query.reset();
      if (!starts_with_windows_drive_letter(input_.substr(static_cast<std::size_t>(pointer_))))
        shorten_path();
      else
        url_.path.clear();
      state_ = Estado::path;
      --pointer_;
    }
  } else {
    state_ = Estado::path;
    --pointer_;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#file-slash-state
Passo Maquina::file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = Estado::file_host;
    return Passo::seguir;
  }
  if (base_ && base_->scheme == "file") {
    if (base_->host)
      url_.host.emplace(*base_->host, url_.alocador());
    else
      url_.host.reset();
    const auto resto = static_cast<std::size_t>(pointer_) <= input_.size()
                           ? input_.substr(static_cast<std::size_t>(pointer_))
                           : std::string_view{};
    const auto primeiro = first_path_segment(base_->path);
    if (!starts_with_windows_drive_letter(resto) && !base_->path.empty() &&
        is_normalized_windows_drive_letter(primeiro))
      append_path_segment(primeiro);
  }
  state_ = Estado::path;
  --pointer_;
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#file-host-state
Passo Maquina::file_host(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_.push_back(static_cast<char>(c));
    return Passo::seguir;
  }
  --pointer_;
  if (!override_ && is_windows_drive_letter(buffer_)) {
    state_ = Estado::path;  // the buffer is kept: the path state takes it as the drive letter
  } else if (buffer_.empty()) {
    url_.host.emplace(url_.alocador());
    if (override_) return Passo::retornar;
    state_ = Estado::path_start;
  } else {
    Texto h(url_.alocador());
    if (!parse_host(buffer_, false, h)) return Passo::falhar;
    if (h == "localhost") h.clear();
    url_.host = std::move(h);
    if (override_) return Passo::retornar;
    buffer_.clear();
    state_ = Estado::path_start;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#path-start-state
Passo Maquina::path_start(int c) {
  if (special()) {
    state_ = Estado::path;
    if (c != '/' && c != '\\') --pointer_;
  } else if (!override_ && c == '?') {
    url_.query.emplace(url_.alocador());
    state_ = Estado::query;
  } else if (!override_ && c == '#') {
    url_.fragment.emplace(url_.alocador());
    state_ = Estado::fragment;
  } else if (c != kEof) {
    state_ = Estado::path;
    if (c != '/') --pointer_;
  } else if (override_ && !url_.host) {
    append_path_segment("");
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#path-state
// The segment the standard collects in its buffer is written straight into the path (after its
// "/") and taken out again when it turns out to be a dot segment.
void Maquina::abrir_segmento() {
  // Room for the rest of the input at once, rather than growing segment by segment.
  const std::size_t resto =
      input_.size() - std::min(input_.size(), static_cast<std::size_t>(pointer_));
  if (url_.path.capacity() < url_.path.size() + buffer_.size() + 1)
    url_.path.reserve(url_.path.size() + buffer_.size() + 1 + resto);
  url_.path.push_back('/');
  segmento_ = url_.path.size();
  url_.path += buffer_;  // the drive letter the file host state leaves in the buffer, if any
  buffer_.clear();
}

// The path state run over a whole path at once, for the paths where that gives what the state gives
// one segment at a time: outside a setter and a file URL (whose drive letters the state rewrites),
// and with no dot segment. Each segment the standard would append is "/" and its bytes with those
// in the path percent-encode set encoded, so the path is "/" and the input up to "?", "#" or the
// end, encoded the same way, with "/" for "\\" in a special URL. False, with nothing changed, when
// the path holds a dot segment: the state then reads it segment by segment.
bool Maquina::path_inteiro() {
  const TabelaTrecho& tabela = kPathInteiro[special()];
  const auto inicio = static_cast<std::size_t>(pointer_);
  const std::size_t n = input_.size(), antes = url_.path.size();
  auto separador = [&](char b) { return b == '/' || (b == '\\' && special()); };
  url_.path.reserve(antes + 1 + (n - inicio));
  url_.path.push_back('/');
  std::size_t copiar_de = inicio, i = inicio;
  while ((i = pular_mantidos(tabela, input_, i)) < n) {
    const auto c = static_cast<unsigned char>(input_[i]);
    const Acao acao = tabela[c];
    if (acao == Acao::parar) break;
    // A byte to encode, or "\\" of a special URL (the only one looked at): written in its place.
    if (acao == Acao::codificar || c == '\\') {
      url_.path.append(input_.data() + copiar_de, i - copiar_de);
      if (acao == Acao::codificar)
        percent_encode(url_.path, c);
      else
        url_.path.push_back('/');
      copiar_de = ++i;
      continue;
    }
    // "." or "%": a dot segment only when they start one.
    if (i == inicio || separador(input_[i - 1])) {
      auto fim = i;
      while (fim < n && !separador(input_[fim]) && input_[fim] != '?' && input_[fim] != '#') ++fim;
      const auto segmento = input_.substr(i, fim - i);
      if (is_single_dot(segmento) || is_double_dot(segmento)) {
        url_.path.resize(antes);
        return false;
      }
    }
    ++i;
  }
  url_.path.append(input_.data() + copiar_de, i - copiar_de);
  pointer_ = static_cast<std::ptrdiff_t>(i);
  if (i < n && input_[i] == '?') {
    url_.query.emplace(url_.alocador());
    state_ = Estado::query;
  } else if (i < n) {  // "#"
    url_.fragment.emplace(url_.alocador());
    state_ = Estado::fragment;
  }
  return true;
}

Passo Maquina::path(int c) {
  if (segmento_ == kSemSegmento) {
    if (!override_ && scheme_ != Scheme::file && path_inteiro()) return Passo::seguir;
    abrir_segmento();
  }
  const bool barra = is_slash(c);
  if (c == kEof || barra || (!override_ && (c == '?' || c == '#'))) {
    const std::string_view segmento = std::string_view(url_.path).substr(segmento_);
    if (is_double_dot(segmento)) {
      url_.path.resize(segmento_ - 1);
      shorten_path();
      if (!barra) append_path_segment("");
    } else if (is_single_dot(segmento)) {
      url_.path.resize(segmento_ - 1);
      if (!barra) append_path_segment("");
    } else if (segmento_ == 1 && scheme_ == Scheme::file && is_windows_drive_letter(segmento)) {
      url_.path[2] = ':';
    }
    segmento_ = kSemSegmento;
    if (c == '?') {
      url_.query.emplace(url_.alocador());
      state_ = Estado::query;
    } else if (c == '#') {
      url_.fragment.emplace(url_.alocador());
      state_ = Estado::fragment;
    }
  } else {
    const auto fim =
        codificar_trecho(url_.path, (override_ ? kSegmentoOverride : kSegmento)[special()]);
    pointer_ = static_cast<std::ptrdiff_t>(fim) - 1;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
Passo Maquina::opaque_path(int c) {
  if (c == '?') {
    url_.query.emplace(url_.alocador());
    state_ = Estado::query;
  } else if (c == '#') {
    url_.fragment.emplace(url_.alocador());
    state_ = Estado::fragment;
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded, so that it survives serialisation.
    const auto resto = remaining();
    if (resto.starts_with('?') || resto.starts_with('#'))
      url_.path += "%20";
    else
      url_.path.push_back(' ');
  } else if (c != kEof) {
    const auto fim = codificar_trecho(url_.path, kOpaco);
    pointer_ = static_cast<std::ptrdiff_t>(fim) - 1;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#query-state
// The input is always UTF-8, so the buffer of the standard is encoded as it is read.
Passo Maquina::query(int c) {
  if ((!override_ && c == '#') || c == kEof) {
    if (c == '#') {
      url_.fragment.emplace(url_.alocador());
      state_ = Estado::fragment;
    }
  } else {
    const auto fim =
        codificar_trecho(*url_.query, (override_ ? kQueryOverride : kQuery)[special()]);
    pointer_ = static_cast<std::ptrdiff_t>(fim) - 1;
  }
  return Passo::seguir;
}

// https://url.spec.whatwg.org/#fragment-state
Passo Maquina::fragment(int c) {
  if (c != kEof) {
    const auto fim = codificar_trecho(*url_.fragment, kFragment);
    pointer_ = static_cast<std::ptrdiff_t>(fim) - 1;
  }
  return Passo::seguir;
}

}  // namespace vantri::plataforma::url::detalhe
