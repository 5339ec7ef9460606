// The canonicalisation callbacks where running a setter on a dummy URL could hide the truth:
// values equal to a dummy's own, setters that drop a leading "?" or "#", trimmed edges.
#include "plataforma/urlpattern/canonicalize.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantri::plataforma::urlpattern {
namespace {

struct Case {
  Canonical (*callback)(std::string_view);
  const char* input;
  std::optional<std::string> expected;  // nothing: refused
};

Canonical port(std::string_view v) { return canonicalize_port(v); }
Canonical https_port(std::string_view v) { return canonicalize_port(v, "https"); }
Canonical file_port(std::string_view v) { return canonicalize_port(v, "file"); }

TEST(Canonicalize, Table) {
  const Case cases[] = {
      // Values that equal what a dummy URL already holds are still accepted.
      {canonicalize_hostname, "a.invalid", "a.invalid"},
      {canonicalize_hostname, "b.invalid", "b.invalid"},
      {canonicalize_hostname, "dummy.invalid", "dummy.invalid"},
      {canonicalize_hostname, "EXAMPLE.com", "example.com"},
      {canonicalize_hostname, "bad host", std::nullopt},
      {canonicalize_hostname, "bad:host", std::nullopt},
      {port, "1", "1"},
      {port, "2", "2"},
      {port, "443", "443"},  // no protocol, so no default port to drop
      {https_port, "443", ""},
      {https_port, "8443", "8443"},
      {file_port, "80", "80"},
      {port, "65536", std::nullopt},
      {port, "x", std::nullopt},
      // The query and fragment keep a leading "?" or "#" that belongs to the value.
      {canonicalize_search, "?a", "?a"},
      {canonicalize_search, "a b", "a%20b"},
      {canonicalize_hash, "#a", "#a"},
      {canonicalize_hash, "a b", "a%20b"},
      {canonicalize_pathname, "a/./b", "a/b"},
      {canonicalize_pathname, "/a b", "/a%20b"},
      // Opaque paths keep their edges; "?" and "#" end them.
      {canonicalize_opaque_pathname, "a b ", "a b "},
      {canonicalize_opaque_pathname, " x", " x"},
      {canonicalize_opaque_pathname, "x?y", "x"},
      {canonicalize_opaque_pathname, "/a/../b", "/a/../b"},
      {canonicalize_protocol, "HTTP", "http"},
      {canonicalize_protocol, "1x", std::nullopt},
      {canonicalize_ipv6_hostname, "[::AB]", "[::ab]"},
      {canonicalize_ipv6_hostname, "[::g]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = c.callback(c.input);
    if (c.expected) {
      ASSERT_TRUE(result.has_value()) << c.input;
      EXPECT_EQ(*result, *c.expected) << c.input;
    } else {
      EXPECT_FALSE(result.has_value()) << c.input << " gave " << result.value_or("");
    }
  }
  // A NUL inside the value is data, not the end of it.
  auto with_nul = canonicalize_opaque_pathname(std::string_view("x\0y", 3));
  ASSERT_TRUE(with_nul.has_value());
  EXPECT_EQ(*with_nul, "x%00y");
}

}  // namespace
}  // namespace vantri::plataforma::urlpattern
