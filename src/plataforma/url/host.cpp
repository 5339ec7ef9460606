// The host parser (https://url.spec.whatwg.org/#concept-host-parser) and its helpers: opaque hosts,
// the ends-in-a-number checker, and the hand-over to IPv4, IPv6 and IDNA.
#include "plataforma/url/host.hpp"

#include "plataforma/url/idna.hpp"
#include "plataforma/url/ip_address.hpp"
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// https://url.spec.whatwg.org/#concept-opaque-host-parser
bool parse_opaque_host(std::string_view input, Texto& out) {
  for (char c : input)
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return false;
  out.clear();
  codificar(out, input, conjuntos::c0_control);
  return true;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;  // the input was "."
  }
  // Most domains end in a letter that no number can end in (the last part of "0x1f" ends in "f").
  const char fim = static_cast<char>(input.back() | 0x20);
  if (!(fim >= '0' && fim <= '9') && !(fim >= 'a' && fim <= 'f') && fim != 'x') return false;
  const auto ponto = input.rfind('.');
  const std::string_view ultimo = ponto == std::string_view::npos ? input : input.substr(ponto + 1);
  if (!ultimo.empty() && ultimo.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  return parse_ipv4_number(ultimo).has_value();
}

}  // namespace

bool parse_host(std::string_view input, bool is_opaque, Texto& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return false;
    const auto ipv6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!ipv6) return false;
    out = "[";
    out += serialize_ipv6(*ipv6);
    out += ']';
    return true;
  }
  if (is_opaque) return parse_opaque_host(input, out);
  // Percent-decoding copies, and most hosts hold no "%". "%" is a forbidden domain code point, so a
  // host that holds one fails domain to ASCII as it is and is tried again decoded; a host without
  // one is its own percent-decoding.
  if (!domain_to_ascii(input, out) &&
      (input.find('%') == std::string_view::npos || !domain_to_ascii(decodificar(input), out)))
    return false;
  if (ends_in_a_number(out)) {
    const auto ipv4 = parse_ipv4(out);
    if (!ipv4) return false;
    out = serialize_ipv4(*ipv4);
  }
  return true;
}

}  // namespace vantri::plataforma::url::detalhe
