// The host parser (https://url.spec.whatwg.org/#concept-host-parser) and its helpers: opaque hosts,
// the ends-in-a-number checker, and the hand-over to IPv4, IPv6 and IDNA.
#include "plataforma/url/host.hpp"

#include "plataforma/url/idna.hpp"
#include "plataforma/url/ip_address.hpp"
#include "plataforma/url/percent_encoding.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  std::string out;
  codificar(out, input, conjuntos::c0_control);
  return out;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;  // the input was "."
  }
  const auto ponto = input.rfind('.');
  const std::string_view ultimo = ponto == std::string_view::npos ? input : input.substr(ponto + 1);
  if (!ultimo.empty() && ultimo.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  return parse_ipv4_number(ultimo).has_value();
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const auto ipv6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!ipv6) return std::nullopt;
    return "[" + serialize_ipv6(*ipv6) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  std::optional<std::string> ascii(std::in_place);
  // Percent-decoding copies; most hosts hold no "%" and go to domain to ASCII as they are.
  const bool ok = input.find('%') == std::string_view::npos
                      ? domain_to_ascii(input, *ascii)
                      : domain_to_ascii(decodificar(input), *ascii);
  if (!ok) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    const auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii;
}

}  // namespace vantri::plataforma::url::detalhe
