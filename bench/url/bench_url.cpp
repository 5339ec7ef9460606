// Parsing throughput of the URL parser (ns per URL): the WPT urltestdata inputs with their bases,
// and a list of realistic URLs like the ones the program parses (start page, links, endpoints).
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/url/url.hpp"

namespace {

using vantri::plataforma::url::Url;

const char* const kRealistas[] = {
    "https://vantri.ai/app?src=desktop",
    "https://vantri.ai/",
    "https://vantri.ai/desktop/atualizacao/linux/x86_64/0.3.0",
    "https://app.vantri.ai/conta/configuracoes#seguranca",
    "https://api.vantri.ai/v1/conversas/7f3c9a2e-8d4b-4e1a-9c2f-1b5d6e7f8a9b/mensagens?limite=50",
    "https://cdn.vantri.ai/static/js/main.4f8a2c1e.chunk.js",
    "https://cdn.vantri.ai/static/css/main.9b7d3e21.css",
    "https://cdn.vantri.ai/img/avatar/ana-souza.webp?w=128&h=128&fit=crop",
    "https://verificaidade.com.br/v/3b9f1c?retorno=https%3A%2F%2Fvantri.ai%2Fapp",
    "https://www.verificaidade.com.br/",
    "https://www.google.com/search?q=whatwg+url+standard&oq=whatwg&sourceid=chrome&ie=UTF-8",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
    "https://github.com/whatwg/url/blob/main/url.bs#L1200",
    "https://en.wikipedia.org/wiki/Uniform_Resource_Locator",
    "https://pt.wikipedia.org/wiki/S%C3%A3o_Paulo",
    "https://developer.mozilla.org/en-US/docs/Web/API/URL/URL",
    "https://fonts.googleapis.com/css2?family=Inter:wght@400;600&display=swap",
    "https://fonts.gstatic.com/s/inter/v12/"
    "UcCO3FwrK3iLTeHuS_fvQtMwCp50KnMw2boKoduKmMEVuLyfAZ9hjp-Ek-_EeA.woff2",
    "https://accounts.google.com/o/oauth2/v2/"
    "auth?client_id=123.apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fvantri.ai%2Fauth&"
    "response_type=code&scope=openid%20email",
    "https://appleid.apple.com/auth/authorize?client_id=ai.vantri&response_mode=form_post",
    "https://checkout.stripe.com/c/pay/cs_live_a1B2c3D4e5F6g7H8i9J0#fidkdWxOYHwnPyd1blpxYHZxWjA0",
    "https://js.stripe.com/v3/",
    "https://www.gstatic.com/recaptcha/releases/abc123/recaptcha__pt_br.js",
    "https://sentry.io/api/4505/envelope/?sentry_key=abc&sentry_version=7",
    "https://o123.ingest.sentry.io/api/456/store/",
    "https://www.instagram.com/vantri.ai/",
    "https://twitter.com/vantri_ai/status/1734567890123456789",
    "https://x.com/intent/tweet?text=Conheça%20a%20Vantri&url=https://vantri.ai",
    "https://wa.me/5511999999999?text=Ol%C3%A1",
    "https://api.whatsapp.com/send?phone=5511999999999",
    "https://www.linkedin.com/company/vantri/",
    "https://docs.vantri.ai/guia/primeiros-passos.html#instalar",
    "https://status.vantri.ai/",
    "https://vantri.ai/termos-de-uso",
    "https://vantri.ai/politica-de-privacidade#cookies",
    "https://vantri.ai:8443/dev/app?src=desktop&debug=1",
    "http://vantri.ai/app",
    "http://localhost:5173/src/main.tsx",
    "http://127.0.0.1:8080/health",
    "http://[::1]:3000/api/ping",
    "https://usuario:senha@ftp.example.com/arquivos/relatorio.pdf",
    "https://exemplo.com.br/caf%C3%A9/a%C3%A7%C3%BAcar?q=p%C3%A3o",
    "https://bücher.example/katalog?seite=2",
    "https://例え.テスト/パス",
    "mailto:suporte@vantri.ai?subject=Ajuda%20com%20o%20app",
    "tel:+55-11-99999-9999",
    "data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==",
    "about:blank",
    "blob:https://vantri.ai/3f2a1b9c-4d5e-6f70-8192-a3b4c5d6e7f8",
    "file:///home/ana/Downloads/relatorio%20(1).pdf",
    "wss://realtime.vantri.ai/socket?token=eyJhbGciOiJIUzI1NiJ9.e30.abc",
};

struct CasoWpt {
  std::string input;
  std::optional<Url> base;
};

std::vector<CasoWpt> carregar_wpt() {
  std::ifstream f(VANTRI_URL_DADOS_WPT);
  const auto dados = nlohmann::json::parse(f);
  std::vector<CasoWpt> casos;
  for (const auto& c : dados) {
    if (!c.is_object()) continue;
    CasoWpt caso{c["input"].get<std::string>(), std::nullopt};
    if (!c["base"].is_null()) {
      auto b = Url::parse(c["base"].get<std::string>());
      if (!b) continue;
      caso.base = std::move(*b);
    }
    casos.push_back(std::move(caso));
  }
  return casos;
}

void por_url(benchmark::State& state, std::size_t urls) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls));
  state.counters["ns_por_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * urls),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseRealistas(benchmark::State& state) {
  for (auto _ : state)
    for (const char* u : kRealistas) benchmark::DoNotOptimize(Url::parse(u));
  por_url(state, std::size(kRealistas));
}
BENCHMARK(BM_ParseRealistas);

void BM_ParseWpt(benchmark::State& state) {
  const auto casos = carregar_wpt();
  for (auto _ : state)
    for (const auto& c : casos)
      benchmark::DoNotOptimize(Url::parse(c.input, c.base ? &*c.base : nullptr));
  por_url(state, casos.size());
}
BENCHMARK(BM_ParseWpt);

void BM_CanParseRealistas(benchmark::State& state) {
  for (auto _ : state)
    for (const char* u : kRealistas) benchmark::DoNotOptimize(Url::can_parse(u));
  por_url(state, std::size(kRealistas));
}
BENCHMARK(BM_CanParseRealistas);

}  // namespace
