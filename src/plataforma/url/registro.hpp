// The URL record the parser works on (https://url.spec.whatwg.org/#concept-url), and scheme facts.
// Internal to the url module: the public `Url` keeps only its serialisation and offsets.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

namespace vantri::plataforma::url::detalhe {

// The record's strings take their memory from one resource: a parse gives it a small arena on the
// stack, so a record that is serialised and dropped at once costs no allocation of its own.
using Texto = std::pmr::string;

// A URL record. The path is kept serialised: a list path is "/" before each segment ("" when the
// list is empty), an opaque path is its text. Segments never hold "/", so the list is recoverable.
struct Registro {
  explicit Registro(std::pmr::memory_resource* memoria = std::pmr::get_default_resource())
      : scheme(memoria), username(memoria), password(memoria), path(memoria) {}

  Texto scheme;
  Texto username;
  Texto password;
  std::optional<Texto> host;  // the serialised host; "" is the empty host
  std::optional<std::uint16_t> port;
  Texto path;
  bool opaque_path = false;
  std::optional<Texto> query;
  std::optional<Texto> fragment;

  // For the optional parts and the parser's own strings: `Texto(alocador())`.
  std::pmr::polymorphic_allocator<char> alocador() const { return scheme.get_allocator(); }

  // https://url.spec.whatwg.org/#include-credentials
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
  // https://url.spec.whatwg.org/#cannot-have-a-username-password-port
  bool cannot_have_username_password_port() const {
    return !host || host->empty() || scheme == "file";
  }
};

// A read-only view of a base URL's parts, taken from a parsed `Url` without copying.
struct VistaBase {
  std::string_view scheme;
  std::string_view username;
  std::string_view password;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  std::string_view path;
  bool opaque_path = false;
  std::optional<std::string_view> query;
};

// The special schemes (https://url.spec.whatwg.org/#special-scheme), which the parser tells apart
// often enough to name them once; `outro` is every other scheme.
enum class Scheme : unsigned char { outro, http, https, ws, wss, ftp, file };

inline Scheme tipo_scheme(std::string_view s) {
  // A comparison of a known length compiles to a few loads, where == on strings calls memcmp.
  auto e = [s]<std::size_t N>(const char(&nome)[N]) {
    return std::char_traits<char>::compare(s.data(), nome, N - 1) == 0;
  };
  switch (s.size()) {
    case 2:
      return e("ws") ? Scheme::ws : Scheme::outro;
    case 3:
      return e("wss") ? Scheme::wss : e("ftp") ? Scheme::ftp : Scheme::outro;
    case 4:
      return e("http") ? Scheme::http : e("file") ? Scheme::file : Scheme::outro;
    case 5:
      return e("https") ? Scheme::https : Scheme::outro;
    default:
      return Scheme::outro;
  }
}

// https://url.spec.whatwg.org/#special-scheme
inline bool is_special_scheme(std::string_view s) { return tipo_scheme(s) != Scheme::outro; }

// https://url.spec.whatwg.org/#default-port (none for "file" and non-special schemes).
inline std::optional<std::uint16_t> default_port(Scheme s) {
  switch (s) {
    case Scheme::http:
    case Scheme::ws:
      return 80;
    case Scheme::https:
    case Scheme::wss:
      return 443;
    case Scheme::ftp:
      return 21;
    default:
      return std::nullopt;
  }
}

// https://url.spec.whatwg.org/#windows-drive-letter
inline bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') &&
         (s[1] == ':' || s[1] == '|');
}
// https://url.spec.whatwg.org/#normalized-windows-drive-letter
inline bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
inline bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// The first segment of a serialised list path ("" when the path is empty).
inline std::string_view first_path_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

}  // namespace vantri::plataforma::url::detalhe
