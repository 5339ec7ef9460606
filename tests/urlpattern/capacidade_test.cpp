// The four page patterns the command gate admits (the service's https origin and its
// subdomains, each bare and followed by "/*"), widened as the configuration widens them:
// they must match the service's https pages and nothing that only looks like them.
#include <gtest/gtest.h>

#include <string>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {
namespace {

// Compiles a pattern string, then turns an empty or "/" path and an empty query or fragment
// into "*", so each pattern matches every page under its origin.
UrlPattern widened(const std::string& text) {
  auto parsed = UrlPattern::create(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  UrlPatternInit init{parsed->protocol(), parsed->username(), parsed->password(),
                      parsed->hostname(), parsed->port(),     parsed->pathname(),
                      parsed->search(),   parsed->hash(),     std::nullopt};
  if (init.pathname == "" || init.pathname == "/") init.pathname = "*";
  if (init.search == "") init.search = "*";
  if (init.hash == "") init.hash = "*";
  auto pattern = UrlPattern::create(init);
  EXPECT_TRUE(pattern.has_value()) << text;
  return std::move(*pattern);
}

struct Case {
  const char* url;
  bool service_host;  // matched by the two patterns of the bare domain
  bool subdomain;     // matched by the two patterns of its subdomains
};

TEST(Capacidade, PatternsAdmitOnlyTheServicesHttpsPages) {
  const UrlPattern exact[] = {widened("https://vantri.ai"), widened("https://vantri.ai/*")};
  const UrlPattern sub[] = {widened("https://*.vantri.ai"), widened("https://*.vantri.ai/*")};
  const Case cases[] = {
      {"https://vantri.ai", true, false},
      {"https://vantri.ai/", true, false},
      {"https://vantri.ai/app?src=desktop#cofre", true, false},
      {"https://vantri.ai/a/b/c/", true, false},
      {"https://VANTRI.AI/a", true, false},
      {"https://vantri.ai:443/", true, false},
      {"https://user:pw@vantri.ai/", true, false},
      {"https://evil.com@vantri.ai/", true, false},
      {"https://a.vantri.ai/x", false, true},
      {"https://a.b.c.vantri.ai/?q#h", false, true},
      {"https://vantri.ai.evil.com/", false, false},
      {"https://evilvantri.ai/", false, false},
      {"https://a.evilvantri.ai/", false, false},
      {"https://vantri.ai@evil.com/", false, false},
      {"https://vantri.ai:x@evil.com/", false, false},
      {"https://evil.com\\@vantri.ai/", false, false},
      {"https://vantri.ai%2eevil.com/", false, false},
      {"https://evil.com/vantri.ai", false, false},
      {"https://evil.com/?u=https://vantri.ai", false, false},
      {"https://evil.com#.vantri.ai", false, false},
      {"http://vantri.ai/", false, false},
      {"http://a.vantri.ai/", false, false},
      {"wss://vantri.ai/", false, false},
      {"https://vantri.ai:8443/", false, false},
      {"https://a.vantri.ai:8443/", false, false},
      {"file:///vantri.ai", false, false},
      {"https://vantri.ai./", false, false},
  };
  for (const auto& c : cases) {
    auto url = url::Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    for (const auto& p : exact) EXPECT_EQ(p.test(*url), c.service_host) << c.url;
    for (const auto& p : sub) EXPECT_EQ(p.test(*url), c.subdomain) << c.url;
  }
}

TEST(Capacidade, WideningKeepsTheOrigin) {
  const UrlPattern p = widened("https://*.vantri.ai");
  EXPECT_EQ(p.protocol(), "https");
  EXPECT_EQ(p.hostname(), "*.vantri.ai");
  EXPECT_EQ(p.port(), "");
  EXPECT_EQ(p.pathname(), "*");
  EXPECT_EQ(p.search(), "*");
  EXPECT_EQ(p.hash(), "*");
}

}  // namespace
}  // namespace vantri::plataforma::urlpattern
