// The host parser and serializer (https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)):
// domains through IDNA, IPv4 and IPv6 addresses, and opaque hosts of non-special URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plataforma/url/registro.hpp"

namespace vantri::plataforma::url::detalhe {

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#concept-host-parser: puts the serialised host in `out` (whatever it
// held) and returns true, or returns false on failure.
bool parse_host(std::string_view input, bool is_opaque, Texto& out);

}  // namespace vantri::plataforma::url::detalhe
