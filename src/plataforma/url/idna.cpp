// Domain to ASCII (https://url.spec.whatwg.org/#concept-domain-to-ascii) on ICU's UTS #46
// implementation; the only file that includes ICU's headers. ASCII domains never reach ICU.
#include "plataforma/url/idna.hpp"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "plataforma/url/host.hpp"

namespace vantri::plataforma::url::detalhe {

namespace {

struct FecharIdna {
  void operator()(UIDNA* p) const { uidna_close(p); }
};
using Idna = std::unique_ptr<UIDNA, FecharIdna>;

// The errors ICU reports for checks that the standard switches off (CheckHyphens and
// VerifyDnsLength are false when beStrict is false).
constexpr std::uint32_t kErrosIgnorados =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// https://url.spec.whatwg.org/#forbidden-domain-code-point: a forbidden host code point, a C0
// control, "%" or U+007F.
constexpr bool proibido_em_dominio(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}
constexpr auto kProibidos = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = proibido_em_dominio(static_cast<unsigned char>(c));
  return t;
}();
bool is_forbidden_domain_code_point(unsigned char c) { return kProibidos[c]; }

constexpr auto kMinusculas = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}();

// UTS #46 ToASCII with CheckBidi and CheckJoiners true, nontransitional, UseSTD3ASCIIRules false.
// libidn2 was tried first: it adds IDNA2008's rules (no symbols, hyphen checks) that the standard
// leaves out, so "☃.net" or "-x.ü" would fail. ICU is also what WebKit's own parser uses.
// ICU's UTS #46 object is immutable once opened and documented as safe to share between threads;
// opening it loads normalisation data, so it is opened once, on first use, and never changed.
const UIDNA* uts46() {
  static const Idna idna = [] {
    UErrorCode erro = U_ZERO_ERROR;
    Idna i(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII,
                           &erro));
    if (U_FAILURE(erro)) i.reset();
    return i;
  }();
  return idna.get();
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna) return std::nullopt;
  UErrorCode erro = U_ZERO_ERROR;
  std::string saida(domain.size() * 2 + 16, '\0');
  for (int tentativa = 0; tentativa < 2; ++tentativa) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    erro = U_ZERO_ERROR;
    const int32_t n =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               saida.data(), static_cast<int32_t>(saida.size()), &info, &erro);
    if (erro == U_BUFFER_OVERFLOW_ERROR) {
      saida.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(erro) || (info.errors & ~kErrosIgnorados) != 0) return std::nullopt;
    saida.resize(static_cast<std::size_t>(n));
    return saida;
  }
  return std::nullopt;
}

}  // namespace

bool domain_to_ascii(std::string_view domain, Texto& out) {
  // With beStrict false, an ASCII domain is only ASCII-lowercased: what UTS #46 ToASCII would say
  // about it (an "xn--" label that does not decode, or decodes to mapped code points) is a
  // validation error, not a failure, for the sake of the hosts already in use on the web. Only a
  // domain with non-ASCII code points goes through ToASCII and fails on its errors.
  // Lower-casing, the ASCII check and the forbidden code point check share one pass, eight bytes
  // at a time: for a byte b below 0x80, b + 0x3F reaches bit 7 from "A" on and b + 0x25 from past
  // "Z", so their difference in bit 7, moved to bit 5, is what lower-casing adds. A domain with
  // bytes from 0x80 on is written again by ToASCII below.
  constexpr std::uint64_t k7F = 0x7F7F7F7F7F7F7F7FULL, k80 = 0x8080808080808080ULL;
  constexpr std::uint64_t kDesdeA = 0x3F3F3F3F3F3F3F3FULL, kAlemZ = 0x2525252525252525ULL;
  const std::size_t n = domain.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(domain.data());
  std::uint64_t alto = 0;
  bool proibido = false;
  out.resize_and_overwrite(n, [&](char* p, std::size_t) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, bytes + i, 8);
      alto |= w;
      const std::uint64_t baixo = w & k7F;
      w |= (((baixo + kDesdeA) ^ (baixo + kAlemZ)) & k80) >> 2;
      std::memcpy(p + i, &w, 8);
      auto f = [&](std::size_t k) { return static_cast<unsigned>(kProibidos[bytes[i + k]]); };
      proibido |= (f(0) | f(1) | f(2) | f(3) | f(4) | f(5) | f(6) | f(7)) != 0;
    }
    for (; i < n; ++i) {
      alto |= bytes[i];
      proibido |= is_forbidden_domain_code_point(bytes[i]);
      p[i] = kMinusculas[bytes[i]];
    }
    return n;
  });
  if ((alto & k80) != 0) {
    if (domain.size() > 0x7FFFFFF) return false;  // ICU takes 32-bit lengths
    auto r = uts46_to_ascii(domain);
    if (!r) return false;
    out = *r;
    proibido = false;
    for (char c : out) proibido |= is_forbidden_domain_code_point(static_cast<unsigned char>(c));
  }
  return !out.empty() && !proibido;
}

}  // namespace vantri::plataforma::url::detalhe
