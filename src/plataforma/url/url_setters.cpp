// The URL API's setters (https://url.spec.whatwg.org/#urlutils-members): each runs the basic URL
// parser with a state override on the record, then serialises the record again.
#include "plataforma/url/parser.hpp"
#include "plataforma/url/percent_encoding.hpp"
#include "plataforma/url/registro.hpp"
#include "plataforma/url/url.hpp"
#include "plataforma/url/utf8.hpp"

namespace vantri::plataforma::url {

using detalhe::Estado;
using detalhe::Registro;

namespace {

// Runs the parser with `estado` as state override on `r` (the standard keeps whatever the parser
// left in the record, failure or not).
void parse_override(Registro& r, std::string_view value, Estado estado) {
  detalhe::basic_url_parse(value, nullptr, r, estado);
}

// https://url.spec.whatwg.org/#set-the-username (and password): UTF-8 percent-encoding of the
// value, whose bytes that are not UTF-8 stand for U+FFFD as they would in the parser.
void codificar_userinfo(detalhe::Texto& destino, std::string_view value) {
  destino.clear();
  if (detalhe::is_valid_utf8(value))
    detalhe::codificar(destino, value, detalhe::conjuntos::userinfo);
  else
    detalhe::codificar(destino, detalhe::replace_invalid_utf8(value), detalhe::conjuntos::userinfo);
}

}  // namespace

void Url::set_href(std::string_view value) {
  auto novo = parse(value);
  if (novo) *this = std::move(*novo);
}

// https://url.spec.whatwg.org/#dom-url-protocol
void Url::set_protocol(std::string_view value) {
  Registro r = registro();
  std::string entrada(value);
  entrada.push_back(':');
  parse_override(r, entrada, Estado::scheme_start);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-username
void Url::set_username(std::string_view value) {
  Registro r = registro();
  if (r.cannot_have_username_password_port()) return;
  codificar_userinfo(r.username, value);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-password
void Url::set_password(std::string_view value) {
  Registro r = registro();
  if (r.cannot_have_username_password_port()) return;
  codificar_userinfo(r.password, value);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-host
void Url::set_host(std::string_view value) {
  if (has_opaque_path_) return;
  Registro r = registro();
  parse_override(r, value, Estado::host);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-hostname
void Url::set_hostname(std::string_view value) {
  if (has_opaque_path_) return;
  Registro r = registro();
  parse_override(r, value, Estado::hostname);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-port
void Url::set_port(std::string_view value) {
  Registro r = registro();
  if (r.cannot_have_username_password_port()) return;
  if (value.empty())
    r.port.reset();
  else
    parse_override(r, value, Estado::port);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-pathname
void Url::set_pathname(std::string_view value) {
  if (has_opaque_path_) return;
  Registro r = registro();
  r.path.clear();
  parse_override(r, value, Estado::path_start);
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-search
void Url::set_search(std::string_view value) {
  Registro r = registro();
  if (value.empty()) {
    r.query.reset();
  } else {
    if (value.front() == '?') value.remove_prefix(1);
    r.query.emplace();
    parse_override(r, value, Estado::query);
  }
  if (auto u = serializar(r)) *this = std::move(*u);
}

// https://url.spec.whatwg.org/#dom-url-hash
void Url::set_hash(std::string_view value) {
  Registro r = registro();
  if (value.empty()) {
    r.fragment.reset();
  } else {
    if (value.front() == '#') value.remove_prefix(1);
    r.fragment.emplace();
    parse_override(r, value, Estado::fragment);
  }
  if (auto u = serializar(r)) *this = std::move(*u);
}

}  // namespace vantri::plataforma::url
