// What the program relies on from the URL parser (host canonicalisation for the navigation policy
// and the page patterns, userinfo tricks, ports), and the URL API's setters.
#include "plataforma/url/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vantri::plataforma::url::Url;

struct CasoHost {
  const char* input;
  const char* href;
  const char* hostname;
  const char* port;
  const char* username;
};

// Hosts are what the navigation policy and the page patterns compare, so every way of writing the
// service's host must come out as "vantri.ai", and every way of hiding another host must not.
TEST(Url, HostsComeOutCanonical) {
  const CasoHost casos[] = {
      {"https://VANTRI.AI/app?src=desktop", "https://vantri.ai/app?src=desktop", "vantri.ai", "",
       ""},
      {"https://vantri.ai:443/", "https://vantri.ai/", "vantri.ai", "", ""},
      {"https://vantri.ai:8443/x", "https://vantri.ai:8443/x", "vantri.ai", "8443", ""},
      {"https://Bücher.vantri.ai/", "https://xn--bcher-kva.vantri.ai/", "xn--bcher-kva.vantri.ai",
       "", ""},
      {"https://ＶＡＮＴＲＩ。ai/", "https://vantri.ai/", "vantri.ai", "", ""},
      {"https://vantri%2Eai/", "https://vantri.ai/", "vantri.ai", "", ""},
      {"https://vantri.ai.", "https://vantri.ai./", "vantri.ai.", "", ""},
      {" https://vantri.ai\t/a\n ", "https://vantri.ai/a", "vantri.ai", "", ""},
      {"https://☃.net/", "https://xn--n3h.net/", "xn--n3h.net", "", ""},
      {"https://-x.ü/", "https://-x.xn--tda/", "-x.xn--tda", "", ""},
      {"https://faß.de/", "https://xn--fa-hia.de/", "xn--fa-hia.de", "", ""},  // nontransitional
      {"https://אב.com/", "https://xn--4dbc.com/", "xn--4dbc.com", "", ""},
      // an ASCII domain is only lower-cased, even with a label ToASCII would refuse (this one
      // decodes to a full-width "www")
      {"https://XN--8i7caa.example/", "https://xn--8i7caa.example/", "xn--8i7caa.example", "", ""},
      {"https://%58n--8i7caa.example/", "https://xn--8i7caa.example/", "xn--8i7caa.example", "",
       ""},
      // userinfo and delimiters that try to pass another host off as the service's
      {"https://vantri.ai@evil.com/", "https://vantri.ai@evil.com/", "evil.com", "", "vantri.ai"},
      {"https://vantri.ai:443@evil.com/", "https://vantri.ai:443@evil.com/", "evil.com", "",
       "vantri.ai"},
      {"https://evil.com\\@vantri.ai/", "https://evil.com/@vantri.ai/", "evil.com", "", ""},
      {"https://evil.com#@vantri.ai", "https://evil.com/#@vantri.ai", "evil.com", "", ""},
      {"https://evil.com?@vantri.ai", "https://evil.com/?@vantri.ai", "evil.com", "", ""},
      {"https://a@b@evil.com/", "https://a%40b@evil.com/", "evil.com", "", "a%40b"},
      {"https:\\\\evil.com/vantri.ai", "https://evil.com/vantri.ai", "evil.com", "", ""},
      {"https://vantri.ai.evil.com/", "https://vantri.ai.evil.com/", "vantri.ai.evil.com", "", ""},
      // non-special schemes keep the host as written
      {"sc://VanTri.AI:99/x", "sc://VanTri.AI:99/x", "VanTri.AI", "99", ""},
      // IP addresses
      {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", "", ""},
      {"https://[0:0::1]:8080/", "https://[::1]:8080/", "[::1]", "8080", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.input);
    auto u = Url::parse(c.input);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->href(), c.href);
    EXPECT_EQ(u->hostname(), c.hostname);
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->username(), c.username);
    EXPECT_TRUE(u->has_host());
  }
}

TEST(Url, RefusesWhatIsNotAUrl) {
  const char* casos[] = {
      "",
      "vantri.ai",
      "//vantri.ai/",
      "https://",
      "https://exa mple.com/",
      "https://vantri.ai:65536/",
      "https://vantri.ai:8o/",
      "http://[::1/",
      "https://%00/",
      "https://a%2Fb/",
      "https://user@/",
      "https://999.1.1.1/",
      "https://\xff\xfe/",
      "https://a\u200Db.com/",       // CheckJoiners: a joiner between two Latin letters
      "https://\u05D0a.com/",        // CheckBidi: a right-to-left label with a Latin letter
      "https://xn--8i7caa.\u00FC/",  // not ASCII, so the bad "xn--" label goes through ToASCII
  };
  for (const char* c : casos) EXPECT_FALSE(Url::parse(c).has_value()) << c;
}

// A path is copied as a whole when it has no dot segment; these are the paths next to that line.
TEST(Url, PathsWithAndWithoutDotSegments) {
  const std::pair<const char*, const char*> casos[] = {
      {"https://h/a/./b/../c", "https://h/a/c"},
      {"https://h/a/.%2E/b/%2e", "https://h/b/"},
      {"https://h/a/..", "https://h/"},
      {"https://h/.a/a./..b/%2f/%2e%2/x.", "https://h/.a/a./..b/%2f/%2e%2/x."},
      {"https://h/a\\b\\..\\c?q#f", "https://h/a/c?q#f"},
      {"sc://h/a\\..\\b", "sc://h/a\\..\\b"},  // "\\" separates segments only in special URLs
      {"https://h/a b/\xC3\xA9/{x}", "https://h/a%20b/%C3%A9/%7Bx%7D"},
      {"https://h//a/", "https://h//a/"},
      {"https://h", "https://h/"},
      {"x/./y/..", "https://h/p/x/"},  // relative, against the base below
  };
  const auto base = Url::parse("https://h/p/q");
  ASSERT_TRUE(base);
  for (const auto& [input, href] : casos) {
    auto u = Url::parse(input, &*base);
    ASSERT_TRUE(u.has_value()) << input;
    EXPECT_EQ(u->href(), href) << input;
  }
}

TEST(Url, SchemesWithoutHostsAndRelativeReferences) {
  auto mail = Url::parse("mailto:ana@vantri.ai");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(mail->has_host());
  EXPECT_TRUE(mail->has_opaque_path());
  EXPECT_EQ(mail->hostname(), "");
  EXPECT_EQ(mail->pathname(), "ana@vantri.ai");
  EXPECT_EQ(mail->origin(), "null");

  auto base = Url::parse("https://vantri.ai:8443/app/x?src=desktop");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->port_number(), 8443);
  EXPECT_EQ(base->origin(), "https://vantri.ai:8443");
  EXPECT_TRUE(base->is_special());
  auto rel = Url::parse("../conta?x=1#topo", &*base);
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->href(), "https://vantri.ai:8443/conta?x=1#topo");
  auto outro = Url::parse("//evil.com/a", &*base);
  ASSERT_TRUE(outro);
  EXPECT_EQ(outro->hostname(), "evil.com");
  EXPECT_EQ(outro->port_number(), std::nullopt);
  EXPECT_FALSE(Url::parse("x", &*mail).has_value());  // an opaque path is no base
}

// Bytes that are not UTF-8 are read as U+FFFD, which is then percent-encoded like any code point.
TEST(Url, InvalidUtf8IsReplaced) {
  auto u = Url::parse("https://vantri.ai/\xC3(?\xFF#\xE2\x82");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->href(), "https://vantri.ai/%EF%BF%BD(?%EF%BF%BD#%EF%BF%BD");
}

enum class Campo { protocol, username, password, host, hostname, port, pathname, search, hash };

struct CasoSetter {
  const char* inicio;
  Campo campo;
  const char* valor;
  const char* esperado;
};

void aplicar(Url& u, Campo campo, const char* v) {
  switch (campo) {
    case Campo::protocol:
      return u.set_protocol(v);
    case Campo::username:
      return u.set_username(v);
    case Campo::password:
      return u.set_password(v);
    case Campo::host:
      return u.set_host(v);
    case Campo::hostname:
      return u.set_hostname(v);
    case Campo::port:
      return u.set_port(v);
    case Campo::pathname:
      return u.set_pathname(v);
    case Campo::search:
      return u.set_search(v);
    case Campo::hash:
      return u.set_hash(v);
  }
}

// The URL Pattern code canonicalises pattern components through these setters, so they must
// follow the standard's setter steps, refusals included.
TEST(Url, SettersFollowTheStandard) {
  using enum Campo;
  const CasoSetter casos[] = {
      {"https://x/", protocol, "http", "http://x/"},
      {"https://x:80/", protocol, "http", "http://x/"},
      {"http://x/", protocol, "https:evil", "https://x/"},
      {"https://x/", protocol, "foo", "https://x/"},
      {"foo://x/", protocol, "https", "foo://x/"},
      {"http://u@x/", protocol, "file", "http://u@x/"},
      {"file:///a", protocol, "http", "file:///a"},
      {"https://x/", protocol, "h ttp", "https://x/"},
      {"https://x/", protocol, "WSS", "wss://x/"},
      {"https://x/", username, "us er@", "https://us%20er%40@x/"},
      {"https://u:p@x/", username, "", "https://:p@x/"},
      {"file:///a", username, "u", "file:///a"},
      {"mailto:x", username, "u", "mailto:x"},
      {"https://x/", password, "p:w", "https://:p%3Aw@x/"},
      {"https://x/", password, "\xFFé", "https://:%EF%BF%BD%C3%A9@x/"},
      {"https://u:p@x/", password, "", "https://u@x/"},
      {"https://x/", host, "y:8080", "https://y:8080/"},
      {"https://x/", host, "y:443", "https://y/"},
      {"https://x:8080/", host, "Y.COM", "https://y.com:8080/"},
      {"https://x/", host, "y/z?q", "https://y/"},
      {"https://x/", host, "", "https://x/"},
      {"https://x/", host, "a b", "https://x/"},
      {"sc://x/", host, "", "sc:///"},
      {"sc://u@x/", host, "", "sc://u@x/"},
      {"mailto:x", host, "y", "mailto:x"},
      {"file://x/p", host, "localhost", "file:///p"},
      {"https://x:8080/", hostname, "y:9090", "https://x:8080/"},
      {"https://x:8080/", hostname, "VANTRI.ai", "https://vantri.ai:8080/"},
      {"https://x/", hostname, "[::1]", "https://[::1]/"},
      {"https://x/", port, "8080", "https://x:8080/"},
      {"https://x:1/", port, "443", "https://x/"},
      {"https://x/", port, "8080abc", "https://x:8080/"},
      {"https://x:1/", port, "abc", "https://x:1/"},
      {"https://x:1/", port, "65536", "https://x:1/"},
      {"https://x:1/", port, "", "https://x/"},
      {"file://x/", port, "1", "file://x/"},
      {"https://x/a?q#f", pathname, "b c", "https://x/b%20c?q#f"},
      {"https://x/", pathname, "/../a/./b/..", "https://x/a/"},
      {"https://x/", pathname, "?#", "https://x/%3F%23"},
      {"mailto:x", pathname, "y", "mailto:x"},
      {"sc:/a", pathname, "//b", "sc:/.//b"},
      {"sc://x/a", pathname, "", "sc://x"},
      {"https://x/a", search, "?b c", "https://x/a?b%20c"},
      {"https://x/a?q#f", search, "", "https://x/a#f"},
      {"https://x/a", search, "#'", "https://x/a?%23%27"},
      {"sc://x/a", search, "'", "sc://x/a?'"},
      {"https://x/a", hash, "#a b", "https://x/a#a%20b"},
      {"https://x/a#f", hash, "", "https://x/a"},
      {"mailto:x#y", hash, "", "mailto:x"},
      {"http://example.net:8080", host, "example.com:65536", "http://example.com:8080/"},
      {"foo:/some/path", hostname, "test", "foo://test/some/path"},
      {"sc://x/", host, "\t", "sc:///"},
      {"file://y/", host, "loc%41lhost", "file:///"},
      {"https://example.com/", host, "a%C2%ADb", "https://ab/"},
      {"http://example.net", username, "\x01 :@/", "http://%01%20%3A%40%2F@example.net/"},
      {"http://example.net/home?lang=fr#nav", pathname, "\\a\\%2E\\b\\%2e.\\c",
       "http://example.net/a/c?lang=fr#nav"},
      {"file:///unicorn", pathname, "//monkey/..//", "file://///"},
      {"unix:/run/foo.socket?timeout=10", pathname, "/var/log/../run/bar.socket",
       "unix:/var/run/bar.socket?timeout=10"},
  };
  for (const auto& c : casos) {
    auto u = Url::parse(c.inicio);
    ASSERT_TRUE(u) << c.inicio;
    aplicar(*u, c.campo, c.valor);
    EXPECT_EQ(u->href(), c.esperado) << c.inicio << " <- \"" << c.valor << "\"";
    auto de_novo = Url::parse(u->href());  // the result is itself a parsed URL
    ASSERT_TRUE(de_novo) << u->href();
    EXPECT_EQ(de_novo->href(), u->href());
    EXPECT_EQ(de_novo->pathname(), u->pathname());
  }
}

TEST(Url, SetHrefKeepsTheOldValueWhenTheNewOneDoesNotParse) {
  auto u = Url::parse("https://vantri.ai/");
  ASSERT_TRUE(u);
  u->set_href("not a url");
  EXPECT_EQ(u->href(), "https://vantri.ai/");
  u->set_href("https://vantri.ai/app");
  EXPECT_EQ(u->pathname(), "/app");
}

}  // namespace
