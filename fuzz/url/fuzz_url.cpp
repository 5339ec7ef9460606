// libFuzzer target for the URL parser: arbitrary bytes are parsed (after a newline, against the
// first line as base when that parses), and every URL produced, by parsing or by a setter, must
// serialise to an href that parses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plataforma/url/url.hpp"

namespace {

using vantri::plataforma::url::Url;

void exigir_ponto_fixo(const Url& u) {
  const auto de_novo = Url::parse(u.href());
  if (!de_novo || de_novo->href() != u.href() || de_novo->pathname() != u.pathname() ||
      de_novo->host() != u.host() || de_novo->search() != u.search() ||
      de_novo->hash() != u.hash())
    std::abort();
  // Every getter must stay inside href.
  const std::string_view partes[] = {u.protocol(), u.username(), u.password(), u.host(),
                                     u.hostname(), u.port(),     u.pathname(), u.search(),
                                     u.hash()};
  for (auto p : partes)
    if (!p.empty() && (p.data() < u.href().data() ||
                       p.data() + p.size() > u.href().data() + u.href().size()))
      std::abort();
  (void)u.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  std::string_view input = texto;
  std::optional<Url> base;
  if (const auto nl = texto.find('\n'); nl != std::string_view::npos) {
    if (auto b = Url::parse(texto.substr(0, nl))) {
      base = std::move(*b);
      input = texto.substr(nl + 1);
    }
  }
  auto url = Url::parse(input, base ? &*base : nullptr);
  if (Url::can_parse(input, base ? &*base : nullptr) != url.has_value()) std::abort();
  if (!url) return 0;
  exigir_ponto_fixo(*url);

  // The setters, fed the same bytes, must leave a URL that is still a fixed point.
  using Setter = void (Url::*)(std::string_view);
  const Setter setters[] = {&Url::set_protocol, &Url::set_username, &Url::set_password,
                            &Url::set_host,     &Url::set_hostname, &Url::set_port,
                            &Url::set_pathname, &Url::set_search,   &Url::set_hash};
  for (Setter s : setters) {
    Url copia = *url;
    (copia.*s)(input.substr(0, input.size() / 2));
    exigir_ponto_fixo(copia);
  }
  return 0;
}
