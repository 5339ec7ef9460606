// Costs of the URL pattern matcher as the command gate pays them: compiling the capability
// patterns once, testing a page URL on every command call, exec() with groups, and globs.
#include <benchmark/benchmark.h>

#include <string>

#include "plataforma/urlpattern/glob.hpp"
#include "plataforma/urlpattern/url_pattern.hpp"

using namespace vantri::plataforma;

static void BM_CompileCapabilityPattern(benchmark::State& state) {
  for (auto _ : state) {
    auto p = urlpattern::UrlPattern::create("https://*.vantri.ai/*");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_CompileCapabilityPattern);

static void BM_CompileComplexPattern(benchmark::State& state) {
  for (auto _ : state) {
    auto p = urlpattern::UrlPattern::create(
        "http{s}?://:user@:sub.example.com:*/api/:version(v\\d+)/:rest*?q=*#:frag?");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_CompileComplexPattern);

// The gate's case: a parsed page URL against the four patterns, the last one matching.
static void BM_TestParsedUrlAgainstFourPatterns(benchmark::State& state) {
  std::vector<urlpattern::UrlPattern> patterns;
  for (const char* p : {"https://vantri.ai", "https://vantri.ai/*", "https://*.vantri.ai/",
                        "https://*.vantri.ai/*"}) {
    patterns.push_back(*urlpattern::UrlPattern::create(p));
  }
  const auto url = *url::Url::parse("https://app.eu.vantri.ai/conta/cofre?src=desktop#topo");
  for (auto _ : state) {
    bool any = false;
    for (const auto& p : patterns) any = any || p.test(url);
    benchmark::DoNotOptimize(any);
  }
}
BENCHMARK(BM_TestParsedUrlAgainstFourPatterns);

static void BM_ExecStringWithGroups(benchmark::State& state) {
  const auto p = *urlpattern::UrlPattern::create("https://:sub.vantri.ai/:section/:id(\\d+)/*");
  for (auto _ : state) {
    auto r = p.exec("https://app.vantri.ai/docs/12345/a/b/c?x=1");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ExecStringWithGroups);

// A long near-miss path against a nested user expression: bounded by the match limit.
static void BM_RunawayExpressionIsBounded(benchmark::State& state) {
  urlpattern::UrlPatternInit pattern_init;
  pattern_init.pathname = "/((?:a+)+)b";
  const auto p = *urlpattern::UrlPattern::create(pattern_init);
  urlpattern::UrlPatternInit input;
  input.pathname = "/" + std::string(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(p.test(input));
}
BENCHMARK(BM_RunawayExpressionIsBounded)->Arg(32)->Arg(1024);

static void BM_GlobScope(benchmark::State& state) {
  const auto g = *urlpattern::Glob::compile("https://*");
  for (auto _ : state) benchmark::DoNotOptimize(g.matches("https://vantri.ai/conta?x=1#y"));
}
BENCHMARK(BM_GlobScope);
