// The pattern-string layer on its own: tokenizing errors, the generated expressions and pattern
// strings, and how PCRE2 runs ECMAScript-style expressions (limits, escapes, anchoring).
#include "plataforma/urlpattern/pattern_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plataforma/urlpattern/regex_engine.hpp"
#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {
namespace {

const EncodingCallback kIdentity =
    [](std::string_view v) -> std::expected<std::string, UrlPatternError> {
  return std::string(v);
};

struct Generated {
  const char* input;
  const PatternOptions* options;
  const char* regexp;
  std::vector<std::string> names;
  const char* pattern_string;
};

TEST(PatternParser, GeneratesExpressionNamesAndPatternString) {
  const Generated cases[] = {
      {"/foo/:bar", &kPathnameOptions, R"(^\/foo(?:\/([^\/]+?))$)", {"bar"}, "/foo/:bar"},
      {"/:a?", &kPathnameOptions, R"(^(?:\/([^\/]+?))?$)", {"a"}, "/:a?"},
      {"/:a+", &kPathnameOptions, R"(^(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))$)", {"a"}, "/:a+"},
      {"/:a*", &kPathnameOptions, R"(^(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))?$)", {"a"}, "/:a*"},
      {"/*", &kPathnameOptions, R"(^(?:\/(.*))$)", {"0"}, "/*"},
      {"/foo{/bar}?", &kPathnameOptions, R"(^\/foo(?:\/bar)?$)", {}, "/foo{/bar}?"},
      {"/(\\d+)", &kPathnameOptions, R"(^(?:\/(\d+))$)", {"0"}, "/(\\d+)"},
      {"*.example.com", &kHostnameOptions, R"(^(.*)\.example\.com$)", {"0"}, "*.example.com"},
      {":sub.example.com",
       &kHostnameOptions,
       R"(^([^\.]+?)\.example\.com$)",
       {"sub"},
       ":sub.example.com"},
      {"*", &kDefaultOptions, "^(.*)$", {"0"}, "*"},
      {":a", &kDefaultOptions, "^([^]+?)$", {"a"}, ":a"},
      // A name followed by a name character must stay apart from it in the pattern string.
      {"{:a}b", &kDefaultOptions, "^([^]+?)b$", {"a"}, "{:a}b"},
      {"a\\:b\\*", &kDefaultOptions, R"(^a:b\*$)", {}, "a\\:b\\*"},
      {"(a)(b)", &kDefaultOptions, "^(a)(b)$", {"0", "1"}, "(a)(b)"},
  };
  for (const auto& c : cases) {
    auto parts = parse_pattern_string(c.input, *c.options, kIdentity);
    ASSERT_TRUE(parts.has_value()) << c.input << ": " << parts.error().mensagem;
    auto [regexp, names] = generate_regular_expression(*parts, *c.options);
    EXPECT_EQ(regexp, c.regexp) << c.input;
    EXPECT_EQ(names, c.names) << c.input;
    EXPECT_EQ(generate_pattern_string(*parts, *c.options), c.pattern_string) << c.input;
    EXPECT_TRUE(Regex::compile(regexp, false).has_value()) << regexp;
  }
}

TEST(PatternParser, RejectsMalformedPatterns) {
  const char* bad[] = {
      "(",        // unclosed group
      "()",       // empty group
      "(?x)",     // a group may not start with "?"
      "((a))",    // nested groups must be non-capturing
      "(é)",      // non-ASCII inside a group
      ":",        // a name needs a character
      "/:a/:a",   // duplicate name
      "{foo",     // unclosed brace
      "foo}",     // stray close
      "\\",       // trailing escape
      "/:a?+",    // two modifiers
      "{:a}{:b",  // unclosed second group
  };
  for (const char* input : bad) {
    EXPECT_FALSE(parse_pattern_string(input, kPathnameOptions, kIdentity).has_value()) << input;
  }
}

TEST(PatternParser, EncodingErrorsFailTheParse) {
  const EncodingCallback refuse =
      [](std::string_view v) -> std::expected<std::string, UrlPatternError> {
    if (v.find('%') != std::string_view::npos) return std::unexpected(UrlPatternError{"bad"});
    return std::string(v);
  };
  EXPECT_TRUE(parse_pattern_string("/a/:b", kPathnameOptions, refuse).has_value());
  EXPECT_FALSE(parse_pattern_string("/a%/:b", kPathnameOptions, refuse).has_value());
  EXPECT_FALSE(parse_pattern_string("{%:b}", kPathnameOptions, refuse).has_value());
}

// Patterns are Unicode text; bytes that are not UTF-8 make no pattern, wherever they are.
TEST(UrlPattern, RefusesTextThatIsNotUtf8) {
  for (const char* bad :
       {"https://a\xff.com/", "https://a.com/\xc0\xaf", "https://a.com/\xed\xa0\x80"}) {
    EXPECT_FALSE(UrlPattern::create(bad).has_value()) << bad;
  }
  UrlPatternInit init;
  init.pathname = "/\xff";
  EXPECT_FALSE(UrlPattern::create(init).has_value());
  init.pathname = "/é";
  EXPECT_TRUE(UrlPattern::create(init).has_value());
}

TEST(RegexEngine, FollowsEcmaScriptSemantics) {
  struct Case {
    const char* regexp;
    const char* subject;
    bool matches;
  };
  const Case cases[] = {
      {"^[^]+?$", "a\nb", true},  // "[^]" is any code point
      {"^a[]$", "a", false},      // "[]" is none
      {"^a$", "a\n", false},      // "$" only at the very end
      {"^\\u{1F600}$", "\xF0\x9F\x98\x80", true},
      {"^\\u00e9$", "\xC3\xA9", true},
      {"^\\x41$", "A", true},
      {"^(?<n>a)\\k<n>$", "aa", true},
      {"^.$", "\xC3\xA9", true},  // "." is one code point
      {"^abc", "abcd", false},    // whole-subject matches only
  };
  for (const auto& c : cases) {
    auto re = Regex::compile(c.regexp, false);
    ASSERT_TRUE(re.has_value()) << c.regexp << ": " << re.error();
    EXPECT_EQ(re->test(c.subject), c.matches) << c.regexp << " vs " << c.subject;
  }
  auto caseless = Regex::compile("^abc$", true);
  ASSERT_TRUE(caseless.has_value());
  EXPECT_TRUE(caseless->test("ABC"));
  EXPECT_FALSE(Regex::compile("^(a$", false).has_value());
}

// Class set operations of the "v" flag, which PCRE2 lacks and which are rewritten for it.
TEST(RegexEngine, ClassSetOperations) {
  struct Case {
    const char* regexp;
    const char* matching;
    const char* not_matching;
  };
  const Case cases[] = {
      {"^[[a-z]--a]$", "z", "a"},   {"^[[a-z]--[aeiou]--z]$", "b", "z"},
      {"^[\\d&&[0-1]]$", "1", "3"}, {"^[[a-c][x-z]]$", "y", "m"},
      {"^[^[a-c]--b]$", "b", "a"},  {"^[\\p{L}--[a-z]]+$", "ÀB", "aB"},
      {"^[a-c]$", "b", "d"},
  };
  for (const auto& c : cases) {
    auto re = Regex::compile(c.regexp, false);
    ASSERT_TRUE(re.has_value()) << c.regexp << ": " << re.error();
    EXPECT_TRUE(re->test(c.matching)) << c.regexp << " vs " << c.matching;
    EXPECT_FALSE(re->test(c.not_matching)) << c.regexp << " vs " << c.not_matching;
  }
  for (const char* bad : {"[a--b&&c]", "[\\q{ab}]", "[[a]", "[a]]"}) {
    EXPECT_FALSE(Regex::compile(bad, false).has_value()) << bad;
  }
}

// Syntax PCRE2 knows and ECMAScript does not is refused, not given a meaning of its own.
TEST(RegexEngine, RefusesSyntaxOutsideEcmaScript) {
  for (const char* bad : {"(?R)", "(?>a)", "(?i)a", "a*+", "a++", "\\H", "\\Qa\\E", "(?P<n>a)",
                          "\\Ka", "a{", "a}", "(?#x)"}) {
    EXPECT_FALSE(Regex::compile(bad, false).has_value()) << bad;
  }
  for (const char* good :
       {"a*?", "a{2,3}?", "(?=a)a", "(?<!b)a", "(?<n>a)\\k<n>", "\\u{41}", "[\\-a]", "\\/"}) {
    EXPECT_TRUE(Regex::compile(good, false).has_value()) << good;
  }
}

TEST(RegexEngine, UnmatchedGroupsHaveNoValue) {
  auto re = Regex::compile("^(a)?(b)$", false);
  ASSERT_TRUE(re.has_value());
  auto groups = re->exec("b");
  ASSERT_TRUE(groups.has_value());
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_FALSE((*groups)[0].has_value());
  EXPECT_EQ((*groups)[1], "b");
}

// Catastrophic backtracking stops at the match limit and counts as no match.
TEST(RegexEngine, RunawayMatchIsNoMatch) {
  auto re = Regex::compile("^(a+)+b$", false);
  ASSERT_TRUE(re.has_value());
  EXPECT_FALSE(re->test(std::string(64, 'a')));
  EXPECT_TRUE(re->test("aaab"));
  EXPECT_FALSE(re->test("\xff"));  // not UTF-8
}

TEST(RegexEngine, UnicodeNameCharacters) {
  EXPECT_TRUE(is_id_start(U'é'));
  EXPECT_TRUE(is_id_start(0x2118));  // ℘ (Other_ID_Start)
  EXPECT_TRUE(is_id_start(0x3400));
  EXPECT_FALSE(is_id_start(U'1'));
  EXPECT_TRUE(is_id_continue(U'1'));
  EXPECT_FALSE(is_id_continue(U'-'));
  EXPECT_FALSE(is_id_continue(0x1F6B2));
}

}  // namespace
}  // namespace vantri::plataforma::urlpattern
