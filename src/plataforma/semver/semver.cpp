// PLACEHOLDER, to be replaced: "MAJOR.MINOR.PATCH" only.
#include "plataforma/semver/semver.hpp"

#include <cstdio>

namespace vantri::plataforma::semver {

std::expected<Version, std::string> Version::parse(std::string_view text) {
  Version v;
  unsigned long long a, b, c;
  if (std::sscanf(std::string(text).c_str(), "%llu.%llu.%llu", &a, &b, &c) != 3)
    return std::unexpected("not a version");
  v.major = a, v.minor = b, v.patch = c;
  return v;
}
std::string Version::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}
std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  return a.patch <=> b.patch;
}
bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace vantri::plataforma::semver
