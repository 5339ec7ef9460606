// PLACEHOLDER parser, to be replaced by the WHATWG implementation: handles "scheme://host/path".
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::url {

std::expected<Url, UrlError> Url::parse(std::string_view input, const Url*) {
  auto colon = input.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::unexpected(UrlError{"no scheme"});
  Url u;
  u.href_ = std::string(input);
  u.protocol_end_ = colon + 1;
  auto scheme = input.substr(0, colon);
  u.is_special_ = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
                  scheme == "ftp" || scheme == "file";
  std::size_t pos = colon + 1;
  if (input.substr(pos, 2) == "//") {
    u.has_host_ = true;
    u.host_start_ = pos + 2;
    auto end = input.find_first_of("/?#", pos + 2);
    u.host_end_ = end == std::string_view::npos ? input.size() : end;
    pos = u.host_end_;
  } else {
    u.host_start_ = u.host_end_ = pos;
  }
  u.pathname_start_ = pos;
  auto q = input.find('?', pos), h = input.find('#', pos);
  u.hash_start_ = h == std::string_view::npos ? input.size() : h;
  u.search_start_ = q == std::string_view::npos || q > u.hash_start_ ? u.hash_start_ : q;
  return u;
}
bool Url::can_parse(std::string_view input, const Url* base) { return parse(input, base).has_value(); }
std::string_view Url::href() const { return href_; }
std::string Url::origin() const { return std::string(protocol()) + "//" + std::string(host()); }
std::string_view Url::protocol() const { return std::string_view(href_).substr(0, protocol_end_); }
std::string_view Url::username() const { return {}; }
std::string_view Url::password() const { return {}; }
std::string_view Url::host() const {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}
std::string_view Url::hostname() const { return host().substr(0, host().find(':')); }
std::string_view Url::port() const { return {}; }
std::string_view Url::pathname() const {
  return std::string_view(href_).substr(pathname_start_, search_start_ - pathname_start_);
}
std::string_view Url::search() const {
  return std::string_view(href_).substr(search_start_, hash_start_ - search_start_);
}
std::string_view Url::hash() const { return std::string_view(href_).substr(hash_start_); }
std::string_view Url::scheme() const { return protocol().substr(0, protocol_end_ - 1); }
bool Url::has_host() const { return has_host_; }
bool Url::is_special() const { return is_special_; }
bool Url::has_opaque_path() const { return !has_host_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }
void Url::set_href(std::string_view v) { if (auto u = parse(v)) *this = *u; }
void Url::set_protocol(std::string_view) {}
void Url::set_username(std::string_view) {}
void Url::set_password(std::string_view) {}
void Url::set_host(std::string_view) {}
void Url::set_hostname(std::string_view) {}
void Url::set_port(std::string_view) {}
void Url::set_pathname(std::string_view) {}
void Url::set_search(std::string_view) {}
void Url::set_hash(std::string_view) {}

}  // namespace vantri::plataforma::url
