// The public URL record: parsing into href plus offsets, the serializer, and the URL API's getters
// (https://url.spec.whatwg.org/#api).
#include "plataforma/url/url.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory_resource>

#include "plataforma/url/parser.hpp"
#include "plataforma/url/registro.hpp"

namespace vantri::plataforma::url {

using detalhe::Registro;
using detalhe::VistaBase;

// Parses into a temporary record whose strings take their memory from a stack-backed arena, then
// copies the result into the Url's own href; a base URL is passed to the parser as views into its
// href, not as a rebuilt record.
std::expected<Url, UrlError> Url::parse(std::string_view input, const Url* base) {
  // The record lives only until it is serialised: its strings take their memory from the stack
  // (the heap only for inputs too long for it), and href is the one allocation a parse makes.
  std::array<std::byte, 1024> pilha;
  std::pmr::monotonic_buffer_resource arena(pilha.data(), pilha.size());
  // The record is declared after the arena, so it is destroyed before it and can still give its
  // memory back to the arena.
  Registro registro(&arena);
  std::optional<VistaBase> vista_base;
  if (base) vista_base = base->vista();
  if (detalhe::basic_url_parse(input, vista_base ? &*vista_base : nullptr, registro) ==
      detalhe::Resultado::falha)
    return std::unexpected(UrlError{"not a valid URL"});
  // The href must be copied out here, while the record and its arena still exist; once this
  // function returns, their memory is gone.
  auto url = serializar(registro);
  if (!url) return std::unexpected(UrlError{"URL too long"});
  return std::move(*url);
}

// Builds the complete Url, including its href allocation, only to discard it.
bool Url::can_parse(std::string_view input, const Url* base) {
  return parse(input, base).has_value();
}

std::optional<Url> Url::serializar(const Registro& r) {
  Url u;
  // A path whose first segment is empty would read as an authority without "/." before it.
  const bool ponto_barra =
      !r.host && !r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/';
  // A port is at most five digits ("65535"), so eight bytes always hold it.
  char porta[8];
  std::size_t tamanho_porta = 0;
  if (r.port) tamanho_porta = std::to_chars(porta, porta + sizeof porta, *r.port).ptr - porta;

  // The exact size first, so that href is written once into memory allocated once.
  std::size_t tamanho = r.scheme.size() + 1 + (ponto_barra ? 2 : 0) + r.path.size();
  if (r.host) {
    tamanho += 2 + r.host->size() + (r.port ? 1 + tamanho_porta : 0);
    if (r.includes_credentials())
      tamanho += r.username.size() + (r.password.empty() ? 0 : 1 + r.password.size()) + 1;
  }
  if (r.query) tamanho += 1 + r.query->size();
  if (r.fragment) tamanho += 1 + r.fragment->size();
  // Every offset is stored as uint32, so a longer href could not be indexed.
  if (tamanho > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  // The lambda writes exactly the bytes counted above, in the same order, and returns how many it
  // wrote.
  u.href_.resize_and_overwrite(tamanho, [&](char* inicio, std::size_t) {
    char* p = inicio;
    auto por = [&p](std::string_view parte) {
      std::memcpy(p, parte.data(), parte.size());
      p += parte.size();
    };
    auto aqui = [&p, inicio] { return static_cast<std::uint32_t>(p - inicio); };
    por(r.scheme);
    *p++ = ':';
    u.protocol_end_ = aqui();
    if (r.host) {
      por("//");
      por(r.username);
      // With a password, the ":" sits at username_end_ and the password starts one byte later; the
      // getters rely on this.
      u.username_end_ = aqui();
      if (!r.password.empty()) {
        *p++ = ':';
        por(r.password);
      }
      if (r.includes_credentials()) *p++ = '@';
      u.host_start_ = aqui();
      por(*r.host);
      u.host_end_ = aqui();
      if (r.port) {
        *p++ = ':';
        por(std::string_view(porta, tamanho_porta));
      }
    } else {
      // Without a host, every host offset collapses onto protocol_end_, so username(), password()
      // and hostname() all come out empty.
      u.username_end_ = u.host_start_ = u.host_end_ = u.protocol_end_;
      if (ponto_barra) por("/.");
    }
    // pathname_start_ is set after any "/." prefix, so pathname() never includes it.
    u.pathname_start_ = aqui();
    por(r.path);
    u.search_start_ = aqui();
    if (r.query) {
      *p++ = '?';
      por(*r.query);
    }
    u.hash_start_ = aqui();
    if (r.fragment) {
      *p++ = '#';
      por(*r.fragment);
    }
    if (!r.query) u.search_start_ = u.hash_start_;
    return static_cast<std::size_t>(p - inicio);
  });
  // The port is also kept as a number, so port_number() need not reparse the digits.
  u.port_ = r.port;
  u.has_host_ = r.host.has_value();
  u.has_opaque_path_ = r.opaque_path;
  u.is_special_ = detalhe::is_special_scheme(r.scheme);
  return u;
}

// Returns views into href_, which stay valid only while this Url is unchanged. For "x:?a#b" the
// query is href_ from 3 to 4, "a". For "x:?" it is an empty but present query, which keeps an
// empty query apart from a null one.
VistaBase Url::vista() const {
  VistaBase v;
  v.scheme = scheme();
  v.username = username();
  v.password = password();
  if (has_host_) v.host = hostname();
  v.port = port_;
  v.path = pathname();
  v.opaque_path = has_opaque_path_;
  if (search_start_ < hash_start_)
    v.query = std::string_view(href_).substr(search_start_ + 1, hash_start_ - search_start_ - 1);
  return v;
}

// Copies each view into strings owned by the new record, so the record can be edited and
// serialised again after this Url is replaced.
Registro Url::registro() const {
  const VistaBase v = vista();
  Registro r;
  r.scheme = v.scheme;
  r.username = v.username;
  r.password = v.password;
  if (v.host) r.host.emplace(*v.host, r.alocador());
  r.port = v.port;
  r.path = v.path;
  r.opaque_path = v.opaque_path;
  if (v.query) r.query.emplace(*v.query, r.alocador());
  // The fragment is present exactly when hash_start_ points at a "#" inside href_.
  if (hash_start_ < href_.size())
    r.fragment.emplace(std::string_view(href_).substr(hash_start_ + 1), r.alocador());
  return r;
}

std::string_view Url::href() const { return href_; }

// https://url.spec.whatwg.org/#concept-url-origin
std::string Url::origin() const {
  const auto s = scheme();
  // A blob URL takes the origin of the URL in its path, but only when that URL is http or https;
  // every other case is opaque.
  if (s == "blob") {
    auto interno = parse(pathname());
    if (interno && (interno->scheme() == "http" || interno->scheme() == "https"))
      return interno->origin();
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out(s);
    out += "://";
    // host() includes ":" and the port whenever href_ contains a port.
    out += host();
    return out;
  }
  return "null";
}

std::string_view Url::protocol() const { return std::string_view(href_).substr(0, protocol_end_); }

std::string_view Url::username() const {
  // The + 2 skips the "//" that precedes the credentials when there is a host.
  const std::uint32_t inicio = has_host_ ? protocol_end_ + 2 : protocol_end_;
  return std::string_view(href_).substr(inicio, username_end_ - inicio);
}

std::string_view Url::password() const {
  if (host_start_ <= username_end_ + 1) return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string_view Url::host() const {
  // With a port, the host runs to the start of the path, so it includes ":" and the port.
  const std::uint32_t fim = port_ ? pathname_start_ : host_end_;
  return std::string_view(href_).substr(host_start_, fim - host_start_);
}

std::string_view Url::hostname() const {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::port() const {
  if (!port_) return {};
  return std::string_view(href_).substr(host_end_ + 1, pathname_start_ - host_end_ - 1);
}

std::string_view Url::pathname() const {
  return std::string_view(href_).substr(pathname_start_, search_start_ - pathname_start_);
}

std::string_view Url::search() const {
  // A null query and an empty one ("?" alone) both give "".
  if (hash_start_ - search_start_ <= 1) return {};
  return std::string_view(href_).substr(search_start_, hash_start_ - search_start_);
}

std::string_view Url::hash() const {
  // A null fragment and an empty one ("#" alone) both give "".
  if (href_.size() - hash_start_ <= 1) return {};
  return std::string_view(href_).substr(hash_start_);
}

std::string_view Url::scheme() const {
  return std::string_view(href_).substr(0, protocol_end_ - 1);
}

bool Url::has_host() const { return has_host_; }
bool Url::is_special() const { return is_special_; }
bool Url::has_opaque_path() const { return has_opaque_path_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }

}  // namespace vantri::plataforma::url
