// "process a URLPatternInit" with its helpers ("process protocol for init" etc.), step by step.
#include "plataforma/urlpattern/process_init.hpp"

#include "plataforma/urlpattern/canonicalize.hpp"
#include "plataforma/urlpattern/pattern_parser.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

// For the "pattern" type, base URL text is escaped so its characters are taken literally rather
// than as pattern syntax; for the "url" type it is kept unchanged.
std::string process_base_url_string(std::string_view input, InitType type) {
  return type == InitType::pattern ? escape_pattern_string(input) : std::string(input);
}

// "/" always starts an absolute path. Only the "pattern" type also accepts an escaped slash "\/"
// or a group opening "{/", so "{/foo}" counts as absolute there but not for the "url" type.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view without_prefix(std::string_view s, char c) {
  return !s.empty() && s.front() == c ? s.substr(1) : s;
}

Canonical keep(std::string_view v) { return std::string(v); }

}  // namespace

// `result` starts from the caller's defaults, and the base URL only fills fields in it. A base
// component is inherited only when `init` gives neither that component nor any earlier one in
// protocol, hostname, port, pathname, search, hash order. Username and password are inherited only
// for the "url" type. Components given in `init` are then canonicalised ("url") or kept as written
// ("pattern"), and the first failure ends with an error naming that component.
std::expected<UrlPatternInit, UrlPatternError> process_init(const UrlPatternInit& init,
                                                            InitType type, UrlPatternInit result) {
  const bool pattern = type == InitType::pattern;
  std::optional<url::Url> base;
  if (init.base_url) {
    auto parsed = url::Url::parse(*init.base_url);
    if (!parsed)
      return std::unexpected(UrlPatternError{"invalid base URL \"" + *init.base_url + "\""});
    base = std::move(*parsed);
    const bool p = init.protocol.has_value(), h = init.hostname.has_value(),
               po = init.port.has_value(), pa = init.pathname.has_value(),
               s = init.search.has_value();
    if (!p) result.protocol = process_base_url_string(base->scheme(), type);
    if (!pattern && !p && !h && !po && !init.username) {
      result.username = process_base_url_string(base->username(), type);
    }
    if (!pattern && !p && !h && !po && !init.username && !init.password) {
      result.password = process_base_url_string(base->password(), type);
    }
    if (!p && !h) result.hostname = process_base_url_string(base->hostname(), type);
    // The port is copied verbatim and never escaped, even for the "pattern" type.
    if (!p && !h && !po) result.port = std::string(base->port());
    if (!p && !h && !po && !pa) result.pathname = process_base_url_string(base->pathname(), type);
    if (!p && !h && !po && !pa && !s) {
      result.search = process_base_url_string(without_prefix(base->search(), '?'), type);
    }
    if (!p && !h && !po && !pa && !s && !init.hash) {
      result.hash = process_base_url_string(without_prefix(base->hash(), '#'), type);
    }
  }
  // Returns false when canonicalisation failed, leaving `field` untouched so the caller can report
  // the error.
  auto set = [](std::optional<std::string>& field, Canonical value) -> bool {
    if (!value) return false;
    field = std::move(*value);
    return true;
  };
  auto fail = [](std::string_view what) {
    return std::unexpected(UrlPatternError{"invalid " + std::string(what)});
  };
  if (init.protocol) {
    std::string_view stripped = *init.protocol;
    // Only one trailing ':' is removed, so "https:" is stored as "https".
    if (stripped.ends_with(':')) stripped.remove_suffix(1);
    if (!set(result.protocol, pattern ? keep(stripped) : canonicalize_protocol(stripped))) {
      return fail("protocol");
    }
  }
  if (init.username && !set(result.username, pattern ? keep(*init.username)
                                                     : canonicalize_username(*init.username))) {
    return fail("username");
  }
  if (init.password && !set(result.password, pattern ? keep(*init.password)
                                                     : canonicalize_password(*init.password))) {
    return fail("password");
  }
  if (init.hostname && !set(result.hostname, pattern ? keep(*init.hostname)
                                                     : canonicalize_hostname(*init.hostname))) {
    return fail("hostname");
  }
  if (init.port) {
    // The protocol here is the one already resolved above, from `init` or the base URL, or nullopt
    // when neither gave one.
    const std::optional<std::string_view> protocol =
        result.protocol ? std::optional<std::string_view>(*result.protocol) : std::nullopt;
    if (!set(result.port, pattern ? keep(*init.port) : canonicalize_port(*init.port, protocol))) {
      return fail("port");
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base path's directory, e.g. base "/a/b/c" and
    // pathname "d" give "/a/b/d". A base path without '/' leaves the pathname as written.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = process_base_url_string(base->pathname(), type);
      const auto slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    Canonical value = keep(pathname);
    if (!pattern) {
      const std::string_view protocol =
          result.protocol ? std::string_view(*result.protocol) : std::string_view();
      // An empty or special protocol selects hierarchical pathname canonicalisation; any other
      // protocol selects the opaque form.
      value = protocol.empty() || is_special_scheme(protocol)
                  ? canonicalize_pathname(pathname)
                  : canonicalize_opaque_pathname(pathname);
    }
    if (!set(result.pathname, std::move(value))) return fail("pathname");
  }
  if (init.search) {
    std::string_view stripped = without_prefix(*init.search, '?');
    if (!set(result.search, pattern ? keep(stripped) : canonicalize_search(stripped))) {
      return fail("search");
    }
  }
  if (init.hash) {
    std::string_view stripped = without_prefix(*init.hash, '#');
    if (!set(result.hash, pattern ? keep(stripped) : canonicalize_hash(stripped))) {
      return fail("hash");
    }
  }
  return result;
}

}  // namespace vantri::plataforma::urlpattern
