// Domain to ASCII (https://url.spec.whatwg.org/#concept-domain-to-ascii) on libidn2; the only file
// that includes libidn2's header. ASCII domains without "xn--" labels take the standard's fast
// path.
#include "plataforma/url/idna.hpp"

#include <idn2.h>

#include <cstdlib>
#include <memory>

namespace vantri::plataforma::url::detalhe {

namespace {

struct LiberarIdn2 {
  void operator()(char* p) const { idn2_free(p); }
};
using TextoIdn2 = std::unique_ptr<char, LiberarIdn2>;

// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(unsigned char c) {
  switch (c) {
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
    case '%':
    case ' ':
    case 0x7F:
      return true;
    default:
      return c < 0x20;
  }
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// True when a label (split on ".") starts with "xn--", ASCII case-insensitively.
bool has_punycode_label(std::string_view domain) {
  std::size_t inicio = 0;
  while (inicio <= domain.size()) {
    const auto fim = std::min(domain.find('.', inicio), domain.size());
    const auto label = domain.substr(inicio, fim - inicio);
    if (label.size() >= 4 && lower(label[0]) == 'x' && lower(label[1]) == 'n' && label[2] == '-' &&
        label[3] == '-')
      return true;
    inicio = fim + 1;
  }
  return false;
}

// UTS #46 ToASCII with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength false, CheckBidi and
// CheckJoiners true, nontransitional: libidn2's TR46 non-transitional lookup.
std::optional<std::string> uts46_to_ascii(const std::string& domain) {
  char* saida = nullptr;
  const int rc = idn2_to_ascii_8z(domain.c_str(), &saida, IDN2_NONTRANSITIONAL);
  TextoIdn2 dono(saida);
  if (rc != IDN2_OK || !saida) return std::nullopt;
  return std::string(saida);
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string resultado;
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    resultado.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) resultado[i] = lower(domain[i]);
  } else {
    if (domain.find('\0') != std::string_view::npos) return std::nullopt;
    auto r = uts46_to_ascii(std::string(domain));
    if (!r) return std::nullopt;
    resultado = std::move(*r);
  }
  if (resultado.empty()) return std::nullopt;
  for (char c : resultado)
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  return resultado;
}

}  // namespace vantri::plataforma::url::detalhe
