// Glob patterns as the command gate and the URL opener's scope use them.
#include "plataforma/urlpattern/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantri::plataforma::urlpattern {
namespace {

// One table row: a glob, the text it is tried against, and whether the whole text must match;
// matching covers both ends, so "main" refuses both "main2" and "mai".
struct Case {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Glob, MatchesTable) {
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"", "x", false},
      {"https://*", "https://vantri.ai/a/b?c#d", true},
      {"https://*", "https://", true},
      {"https://*", "http://vantri.ai", false},
      {"https://*", "xhttps://a", false},
      {"mailto:*", "mailto:a@b.c", true},
      {"tel:*", "tel:+551199", true},
      {"tel:*", "TEL:1", false},
      {"*", "", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "abcabc", true},
      {"a*b*c", "acb", false},
      {"*.txt", "dir/file.txt", true},
      {"?", "é", true},  // one character, not one byte
      {"??", "é", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"[abc]x", "bx", true},
      {"[abc]x", "dx", false},
      {"[a-c]", "b", true},
      {"[a-c]", "-", false},
      {"[!a-c]", "d", true},
      {"[^a-c]", "a", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\?", "a?", true},
      {"[\\]]", "]", true},
  };
  for (const auto& c : cases) {
    auto glob = Glob::compile(c.pattern);
    // Every row's pattern must compile; ASSERT ends the test at the first one that does not, since
    // there would be no glob to call matches() on.
    ASSERT_TRUE(glob.has_value()) << c.pattern;
    EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

TEST(Glob, RejectsMalformedPatterns) {
  // Each is refused at compile time: an unclosed class, a trailing backslash, a reversed range,
  // and a byte that cannot start UTF-8.
  for (const char* bad : {"[abc", "[", "a\\", "[z-a]", "\xff"}) {
    EXPECT_FALSE(Glob::compile(bad).has_value()) << bad;
  }
}

// Many stars against a long near-miss: exponential backtracking would never finish.
TEST(Glob, ManyStarsStayLinear) {
  std::string pattern;
  // Builds "a*a*...a*b" with 40 stars; 5000 'a's without the final 'b' is a near miss that each
  // star could split in many ways.
  for (int i = 0; i < 40; ++i) pattern += "a*";
  pattern += "b";
  auto glob = Glob::compile(pattern);
  ASSERT_TRUE(glob.has_value());
  EXPECT_FALSE(glob->matches(std::string(5000, 'a')));
  // Appending the 'b' turns the same subject into a match.
  EXPECT_TRUE(glob->matches(std::string(5000, 'a') + "b"));
}

}  // namespace
}  // namespace vantri::plataforma::urlpattern
