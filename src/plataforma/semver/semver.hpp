// Semantic versions as semver.org 2.0.0 defines them: parsing and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantri::plataforma::semver {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty when none
  std::vector<std::string> build;        // build metadata, ignored by precedence

  static std::expected<Version, std::string> parse(std::string_view text);
  std::string to_string() const;
};

// Precedence (semver.org section 11); build metadata plays no part.
std::strong_ordering operator<=>(const Version& a, const Version& b);
bool operator==(const Version& a, const Version& b);

}  // namespace vantri::plataforma::semver
