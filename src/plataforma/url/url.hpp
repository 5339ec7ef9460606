// A URL record and parser following the WHATWG URL Standard (https://url.spec.whatwg.org/).
// Parse failures are values; nothing here throws for bad input. No other library's headers here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantri::plataforma::url {

namespace detalhe {
struct Registro;
struct VistaBase;
}  // namespace detalhe

// Why a string is not a URL. `mensagem` is a short English description for diagnostics.
struct UrlError {
  std::string mensagem;
};

// A parsed absolute URL. Getters return the standard's API values (URL interface, section 6.1).
// The href is stored once; components are views into it where the standard allows.
class Url {
 public:
  // The basic URL parser with no state override, on `input` against optional `base`.
  static std::expected<Url, UrlError> parse(std::string_view input, const Url* base = nullptr);
  static bool can_parse(std::string_view input, const Url* base = nullptr);

  // Serialisation and the URL API's getters.
  std::string_view href() const;
  std::string origin() const;         // ASCII serialisation of the origin ("null" when opaque)
  std::string_view protocol() const;  // scheme followed by ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;      // host, and ":" port when there is a port
  std::string_view hostname() const;  // the serialised host, without port; empty when none
  std::string_view port() const;
  std::string_view pathname() const;
  std::string_view search() const;  // "" or "?" followed by the query
  std::string_view hash() const;    // "" or "#" followed by the fragment

  std::string_view scheme() const;  // without ":"
  bool has_host() const;            // the URL's host is not null (an empty host counts as a host)
  bool is_special() const;
  bool has_opaque_path() const;
  std::optional<std::uint16_t> port_number() const;

  // The URL API's setters (they run the basic URL parser with a state override, as the standard
  // says, and silently keep the old value when the new one is refused).
  void set_href(std::string_view value);  // no change when `value` does not parse
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  Url() = default;
  // https://url.spec.whatwg.org/#concept-url-serializer: the record becomes href_ and offsets.
  // Nothing when the href would not fit the 32-bit offsets.
  static std::optional<Url> serializar(const detalhe::Registro& registro);
  // The record back from href_ and the offsets (the setters work on it).
  detalhe::Registro registro() const;
  detalhe::VistaBase vista() const;

  // href_ is scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
  // ["?" query] ["#" fragment]. Offsets below point into it; a query or fragment is present
  // exactly when its "?" or "#" is.
  std::string href_;
  std::uint32_t protocol_end_ = 0;    // just after ":"
  std::uint32_t username_end_ = 0;    // username starts at protocol_end_ (+ 2 with a host)
  std::uint32_t host_start_ = 0;      // after "@" when there are credentials
  std::uint32_t host_end_ = 0;        // the port, if any, follows ":" here
  std::uint32_t pathname_start_ = 0;  // after the port, or after "/." when that is present
  std::uint32_t search_start_ = 0;    // the "?", or hash_start_ when the query is null
  std::uint32_t hash_start_ = 0;      // the "#", or href_.size() when the fragment is null
  std::optional<std::uint16_t> port_;
  bool has_host_ = false, has_opaque_path_ = false, is_special_ = false;
};

}  // namespace vantri::plataforma::url
