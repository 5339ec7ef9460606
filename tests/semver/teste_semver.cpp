// Semantic-version parsing and precedence against the grammar and ordering rules of semver.org.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plataforma/semver/semver.hpp"

namespace {

using vantri::plataforma::semver::Version;

// One string with every part: three core numbers, a pre-release list and a build list, each split
// on dots.
TEST(Semver, ParsesEveryPart) {
  // x-y and sha-5 show that hyphens are allowed inside identifiers; the first hyphen after the
  // core starts the pre-release part and the plus starts the build part.
  const auto v = Version::parse("1.20.300-rc.1.x-y+build.007.sha-5");
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 300u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  // Build identifiers may have leading zeros; pre-release numbers may not.
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007", "sha-5"}));
  // Round-tripping gives back the input exactly, leading zeros of the build identifiers included.
  EXPECT_EQ(v->to_string(), "1.20.300-rc.1.x-y+build.007.sha-5");
}

// Edge cases: "1.0.0--" has the single pre-release identifier "-", 18446744073709551615 is the
// largest 64-bit unsigned major, and the last entry has a 23-digit numeric pre-release identifier,
// accepted because pre-release identifiers are held as strings.
TEST(Semver, AcceptsValidVersions) {
  for (const char* text :
       {"0.0.0", "0.3.0", "1.0.0-0", "1.0.0-alpha", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
        "1.0.0-alpha+001", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
        "1.0.0+21AF26D3----117B344092BD", "1.0.0--", "1.0.0-0A.is.legal",
        "18446744073709551615.0.0", "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
        "1.0.0-99999999999999999999999"}) {
    const auto v = Version::parse(text);
    ASSERT_TRUE(v.has_value()) << text << ": " << v.error();
    // Equality with the input shows that parsing dropped and reordered nothing.
    EXPECT_EQ(v->to_string(), text);
  }
}

// Rejected: fewer or more than three core numbers, leading zeros in core and numeric pre-release
// parts, empty parts or identifiers, characters outside letters, digits and hyphen, surrounding
// spaces, a leading v or sign, 2^64 in a core number, and a pre-release cut off by "+".
TEST(Semver, RejectsInvalidVersions) {
  for (const char* text : {"",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "01.2.3",
                           "1.02.3",
                           "1.2.03",
                           "1.2.3-01",
                           "1.2.3-a.00",
                           "1.2.3-",
                           "1.2.3+",
                           "1.2.3-a..b",
                           "1.2.3+a..b",
                           "1.2.3-a.",
                           "1.2.3+a+b",
                           "1.2.3-a_b",
                           "1.2.3-é",
                           " 1.2.3",
                           "1.2.3 ",
                           "v1.2.3",
                           "1..3",
                           "1.2.",
                           ".2.3",
                           "-1.2.3",
                           "+1.2.3",
                           "1.2.-3",
                           "18446744073709551616.0.0",
                           "0.0.99999999999999999999",
                           "1.2.3-+b"}) {
    // EXPECT rather than ASSERT, so every accepted string is reported, not just the first.
    EXPECT_FALSE(Version::parse(text).has_value()) << text;
  }
}

TEST(Semver, PrecedenceFollowsTheOrderingRules) {
  // Each is lower than the next (semver.org, section 11).
  const std::vector<std::string> ordered = {
      "0.3.0-rc.1", "0.3.0",        "0.3.1",         "0.4.0",
      "0.10.0",     "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "2.0.0",        "2.1.0",         "2.1.1",
      "10.0.0"};
  // Only neighbours are compared, and each pair is checked with both < and >, so an operator that
  // agrees in only one direction still fails.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    const auto a = Version::parse(ordered[i]), b = Version::parse(ordered[i + 1]);
    // Both must parse before they are dereferenced.
    ASSERT_TRUE(a && b) << ordered[i] << " / " << ordered[i + 1];
    EXPECT_LT(*a, *b) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(*b, *a) << ordered[i + 1] << " > " << ordered[i];
  }
}

TEST(Semver, NumericIdentifiersCompareByValueBeyondSixtyFourBits) {
  // As strings "10" would sort before "9"; by value 9 < 10.
  EXPECT_LT(*Version::parse("1.0.0-9"), *Version::parse("1.0.0-10"));
  // 100000000000000000000 exceeds the 64-bit range, so this pair cannot be ordered by converting
  // to uint64; the 20-digit number is lower than the 21-digit one.
  EXPECT_LT(*Version::parse("1.0.0-99999999999999999999"),
            *Version::parse("1.0.0-100000000000000000000"));
  // A numeric identifier is lower than any alphanumeric one, even one that starts with digits.
  EXPECT_LT(*Version::parse("1.0.0-999"), *Version::parse("1.0.0-1a"));
}

// Two versions that differ only in build metadata compare equal, so == here means equal
// precedence, not equal text.
TEST(Semver, BuildMetadataPlaysNoPartInPrecedence) {
  EXPECT_EQ(*Version::parse("1.0.0+a"), *Version::parse("1.0.0+b.c"));
  EXPECT_EQ(*Version::parse("1.0.0-rc.1+x"), *Version::parse("1.0.0-rc.1"));
  // Checks > directly as well, since == alone would not catch an operator> that looks at the build
  // part.
  EXPECT_FALSE(*Version::parse("0.3.0+build.9") > *Version::parse("0.3.0"));
}

}  // namespace
