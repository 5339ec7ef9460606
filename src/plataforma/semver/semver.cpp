// Semantic versions as semver.org 2.0.0 defines them: the grammar of section 2-10 (numbers without
// leading zeros, pre-release identifiers, build metadata) and the precedence of section 11.
#include "plataforma/semver/semver.hpp"

#include <algorithm>
#include <limits>

namespace vantri::plataforma::semver {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [0-9A-Za-z-]: the characters every identifier is made of.
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// A numeric part: one or more digits, no leading zero unless it is "0", fitting in 64 bits.
std::expected<std::uint64_t, std::string> parse_number(std::string_view s, const char* what) {
  if (s.empty()) return std::unexpected(std::string(what) + " is empty");
  if (!all_digits(s)) return std::unexpected(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0')
    return std::unexpected(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return std::unexpected(std::string(what) + " is too large");
    value = value * 10 + digit;
  }
  return value;
}

// Splits a dot-separated list of identifiers; every identifier must be non-empty and made of
// identifier characters. Numeric pre-release identifiers must not have leading zeros.
std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view s,
                                                                       bool pre_release) {
  const char* what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> out;
  while (true) {
    const auto dot = s.find('.');
    const auto id = s.substr(0, dot);
    if (id.empty()) return std::unexpected(std::string(what) + " has an empty identifier");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char))
      return std::unexpected(std::string(what) + " has an invalid character");
    if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id))
      return std::unexpected(std::string(what) + " identifier has a leading zero");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

// Compares two numeric identifiers (digits only, no leading zeros) without converting them, so
// identifiers longer than 64 bits still order correctly.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  if (auto c = a.size() <=> b.size(); c != 0) return c;
  return a.compare(b) <=> 0;
}

// Section 11.4: identifier by identifier; numeric below alphanumeric; a longer list wins a tie.
std::strong_ordering compare_pre_release(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool na = all_digits(a[i]), nb = all_digits(b[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (na && nb)
      c = compare_numeric(a[i], b[i]);
    else if (na != nb)
      c = na ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      c = a[i].compare(b[i]) <=> 0;
    if (c != 0) return c;
  }
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

std::expected<Version, std::string> Version::parse(std::string_view text) {
  Version v;
  auto core = text;
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(core.substr(plus + 1), false);
    if (!build) return std::unexpected(build.error());
    v.build = std::move(*build);
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(core.substr(dash + 1), true);
    if (!pre) return std::unexpected(pre.error());
    v.pre_release = std::move(*pre);
    core = core.substr(0, dash);
  }
  const auto dot1 = core.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos)
    return std::unexpected(std::string("expected MAJOR.MINOR.PATCH"));
  const auto major = parse_number(core.substr(0, dot1), "major version");
  if (!major) return std::unexpected(major.error());
  const auto minor = parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), "minor version");
  if (!minor) return std::unexpected(minor.error());
  const auto patch = parse_number(core.substr(dot2 + 1), "patch version");
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string Version::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // Section 11.3: a version with a pre-release has lower precedence than the normal version.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  return compare_pre_release(a.pre_release, b.pre_release);
}

bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace vantri::plataforma::semver
