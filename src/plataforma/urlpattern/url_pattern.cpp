// The URLPattern object: construction ("initialize" a URLPattern) and the "match" algorithm
// (https://urlpattern.spec.whatwg.org/#urlpattern-initialize, #url-pattern-match).
#include "plataforma/urlpattern/url_pattern.hpp"

#include <array>

#include "plataforma/urlpattern/canonicalize.hpp"
#include "plataforma/urlpattern/component.hpp"
#include "plataforma/urlpattern/constructor_string_parser.hpp"
#include "plataforma/urlpattern/process_init.hpp"
#include "plataforma/urlpattern/tokenizer.hpp"

namespace vantri::plataforma::urlpattern {

// Holds one compiled component per URL part. Copies of a UrlPattern deep-copy this struct.
struct UrlPattern::Impl {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

using Fields = std::array<std::optional<std::string> UrlPatternInit::*, 8>;
// These three arrays, together with `url_values`, list the eight components in the same order, so
// index i names the same component in each. The loops below pair them by index and depend on that
// order.
constexpr Fields kFields{&UrlPatternInit::protocol, &UrlPatternInit::username,
                         &UrlPatternInit::password, &UrlPatternInit::hostname,
                         &UrlPatternInit::port,     &UrlPatternInit::pathname,
                         &UrlPatternInit::search,   &UrlPatternInit::hash};
constexpr std::array<Component UrlPattern::Impl::*, 8> kComponents{
    &UrlPattern::Impl::protocol, &UrlPattern::Impl::username, &UrlPattern::Impl::password,
    &UrlPattern::Impl::hostname, &UrlPattern::Impl::port,     &UrlPattern::Impl::pathname,
    &UrlPattern::Impl::search,   &UrlPattern::Impl::hash};
constexpr std::array<UrlPatternComponentResult UrlPatternResult::*, 8> kResults{
    &UrlPatternResult::protocol, &UrlPatternResult::username, &UrlPatternResult::password,
    &UrlPatternResult::hostname, &UrlPatternResult::port,     &UrlPatternResult::pathname,
    &UrlPatternResult::search,   &UrlPatternResult::hash};

// The standard takes USVStrings: text that is not UTF-8 is no pattern at all.
const UrlPatternError kNotUtf8{"pattern is not valid UTF-8"};

// "hostname pattern is an IPv6 address".
bool is_ipv6_hostname_pattern(std::string_view s) {
  // A hostname starting with '[' is treated as IPv6. So are an escaped "\[" and a group-opened
  // "{[". A lone "[" is too short and counts as not IPv6.
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

// Wraps a one-argument canonicaliser into the callback type that `compile_component` takes.
EncodingCallback callback(Canonical (*f)(std::string_view)) { return f; }

// Every component must match; the first mismatch makes the whole match nullopt. Each matched
// component records its input and its named groups.
std::optional<UrlPatternResult> match_components(const UrlPattern::Impl& impl,
                                                 const std::array<std::string, 8>& values) {
  UrlPatternResult result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Component& component = impl.*kComponents[i];
    auto groups = component.match(values[i]);
    if (!groups) return std::nullopt;
    UrlPatternComponentResult& out = result.*kResults[i];
    out.input = values[i];
    out.groups = std::move(*groups);
  }
  return result;
}

// Search and hash lose their leading '?' or '#', e.g. "?q=1" becomes "q=1", while an empty value
// stays empty. The order follows `kComponents`.
std::array<std::string, 8> url_values(const url::Url& u) {
  auto drop = [](std::string_view s) { return std::string(s.empty() ? s : s.substr(1)); };
  return {std::string(u.scheme()),   std::string(u.username()),
          std::string(u.password()), std::string(u.hostname()),
          std::string(u.port()),     std::string(u.pathname()),
          drop(u.search()),          drop(u.hash())};
}

}  // namespace

// Non-UTF-8 input is rejected before parsing. A pattern with no protocol is relative and needs a
// base URL, which is handed on as `base_url` so that `process_init` resolves missing components
// from it.
std::expected<UrlPattern, UrlPatternError> UrlPattern::create(
    std::string_view pattern, std::optional<std::string_view> base_url, UrlPatternOptions options) {
  if (!is_valid_utf8(pattern)) return std::unexpected(kNotUtf8);
  auto init = parse_constructor_string(pattern);
  if (!init) return std::unexpected(init.error());
  if (!base_url && !init->protocol) {
    return std::unexpected(UrlPatternError{"a relative pattern needs a base URL"});
  }
  if (base_url) init->base_url = std::string(*base_url);
  return create(*init, options);
}

std::expected<UrlPattern, UrlPatternError> UrlPattern::create(const UrlPatternInit& init,
                                                              UrlPatternOptions options) {
  // Every given component and the base URL must be UTF-8; any failure rejects the whole pattern.
  for (auto field : kFields) {
    if (init.*field && !is_valid_utf8(*(init.*field))) return std::unexpected(kNotUtf8);
  }
  if (init.base_url && !is_valid_utf8(*init.base_url)) return std::unexpected(kNotUtf8);
  auto processed = process_init(init, InitType::pattern);
  if (!processed) return std::unexpected(processed.error());
  for (auto field : kFields) {
    // Components left unset after processing become "*" and match anything. This also ensures
    // every field dereferenced below holds a value.
    if (!((*processed).*field)) (*processed).*field = "*";
  }
  UrlPatternInit& p = *processed;
  // A special scheme's default port is dropped, so protocol "https" with port "443" is compiled as
  // the empty port.
  if (is_special_scheme(*p.protocol) && *p.port == default_port(*p.protocol)) p.port = "";

  // Components compile in the standard's order; the first failure is the pattern's error.
  auto protocol = compile_component(*p.protocol, callback(canonicalize_protocol), kDefaultOptions);
  if (!protocol) return std::unexpected(protocol.error());
  auto username = compile_component(*p.username, callback(canonicalize_username), kDefaultOptions);
  if (!username) return std::unexpected(username.error());
  auto password = compile_component(*p.password, callback(canonicalize_password), kDefaultOptions);
  if (!password) return std::unexpected(password.error());
  auto hostname =
      compile_component(*p.hostname,
                        is_ipv6_hostname_pattern(*p.hostname) ? callback(canonicalize_ipv6_hostname)
                                                              : callback(canonicalize_hostname),
                        kHostnameOptions);
  if (!hostname) return std::unexpected(hostname.error());
  // `canonicalize_port` is called with only its first argument, so a lambda adapts it to the
  // one-parameter callback.
  auto port = compile_component(
      *p.port, [](std::string_view v) { return canonicalize_port(v); }, kDefaultOptions);
  if (!port) return std::unexpected(port.error());
  // `ignore_case` reaches only pathname, search and hash. The earlier components compile with the
  // fixed options, which have it unset.
  PatternOptions compile_options = kDefaultOptions;
  compile_options.ignore_case = options.ignore_case;
  PatternOptions pathname_options = kPathnameOptions;
  pathname_options.ignore_case = options.ignore_case;
  // If the compiled protocol component can match a special scheme, the pathname is split on "/"
  // and canonicalised as hierarchical; otherwise it is one opaque segment.
  auto pathname =
      protocol->matches_special_scheme()
          ? compile_component(*p.pathname, callback(canonicalize_pathname), pathname_options)
          : compile_component(*p.pathname, callback(canonicalize_opaque_pathname), compile_options);
  if (!pathname) return std::unexpected(pathname.error());
  auto search = compile_component(*p.search, callback(canonicalize_search), compile_options);
  if (!search) return std::unexpected(search.error());
  auto hash = compile_component(*p.hash, callback(canonicalize_hash), compile_options);
  if (!hash) return std::unexpected(hash.error());
  auto impl = std::make_unique<Impl>(
      Impl{std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
           std::move(*port), std::move(*pathname), std::move(*search), std::move(*hash)});
  return UrlPattern(std::move(impl));
}

std::optional<UrlPatternResult> UrlPattern::exec(const url::Url& url) const {
  return match_components(*impl_, url_values(url));
}

// An unparsable base URL or input yields no match rather than an error. The input is resolved
// against the base URL when one is given.
std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
  std::optional<url::Url> base;
  if (base_url) {
    auto parsed = url::Url::parse(*base_url);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto parsed = url::Url::parse(input, base ? &*base : nullptr);
  if (!parsed) return std::nullopt;
  return exec(*parsed);
}

// The result starts with every field set to "", so components neither given nor taken from a base
// URL are matched as empty strings rather than left unset. Any canonicalisation failure yields no
// match.
std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  UrlPatternInit empty;
  for (auto field : kFields) empty.*field = "";
  auto applied = process_init(input, InitType::url, std::move(empty));
  if (!applied) return std::nullopt;
  std::array<std::string, 8> values;
  for (std::size_t i = 0; i < kFields.size(); ++i)
    values[i] = ((*applied).*kFields[i]).value_or("");
  return match_components(*impl_, values);
}

bool UrlPattern::test(const url::Url& url) const { return exec(url).has_value(); }
bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  return exec(input, base_url).has_value();
}
bool UrlPattern::test(const UrlPatternInit& input) const { return exec(input).has_value(); }

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
// Each copy owns its own `Impl`, and assigning a pattern to itself leaves it unchanged.
UrlPattern::UrlPattern(const UrlPattern& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
UrlPattern& UrlPattern::operator=(const UrlPattern& o) {
  if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}
UrlPattern::~UrlPattern() = default;

const std::string& UrlPattern::protocol() const { return impl_->protocol.pattern_string; }
const std::string& UrlPattern::username() const { return impl_->username.pattern_string; }
const std::string& UrlPattern::password() const { return impl_->password.pattern_string; }
const std::string& UrlPattern::hostname() const { return impl_->hostname.pattern_string; }
const std::string& UrlPattern::port() const { return impl_->port.pattern_string; }
const std::string& UrlPattern::pathname() const { return impl_->pathname.pattern_string; }
const std::string& UrlPattern::search() const { return impl_->search.pattern_string; }
const std::string& UrlPattern::hash() const { return impl_->hash.pattern_string; }
// Returns true if at least one component reports regexp groups.
bool UrlPattern::has_regexp_groups() const {
  for (auto c : kComponents) {
    if ((impl_.get()->*c).has_regexp_groups) return true;
  }
  return false;
}

}  // namespace vantri::plataforma::urlpattern
