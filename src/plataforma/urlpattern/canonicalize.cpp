// Canonicalisation callbacks built on the URL parser's setters. A setter keeps the old value when
// it refuses the new one, so refusals are told apart by running it on two different dummy URLs.
#include "plataforma/urlpattern/canonicalize.hpp"

#include <array>

namespace vantri::plataforma::urlpattern {

namespace {

using url::Url;

UrlPatternError invalid(std::string_view what, std::string_view value) {
  return UrlPatternError{"invalid " + std::string(what) + " \"" + std::string(value) + "\""};
}

std::optional<Url> dummy(std::string_view href) {
  auto u = Url::parse(href);
  return u ? std::optional<Url>(std::move(*u)) : std::nullopt;
}

// Runs `set` on two dummies whose `get` differ; a refusal leaves both unchanged.
template <typename Set, typename Get>
Canonical through_setter(std::array<std::optional<Url>, 2> dummies, Set set, Get get,
                         std::string_view what, std::string_view value) {
  if (!dummies[0] || !dummies[1]) return std::unexpected(invalid(what, value));
  for (auto& d : dummies) {
    const std::string before(get(*d));
    set(*d);
    if (get(*d) != before) return std::string(get(*d));
  }
  return std::unexpected(invalid(what, value));
}

}  // namespace

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::string_view default_port(std::string_view s) {
  if (s == "http" || s == "ws") return "80";
  if (s == "https" || s == "wss") return "443";
  if (s == "ftp") return "21";
  return "";
}

Canonical canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = Url::parse(std::string(value) + "://dummy.invalid/");
  if (!u) return std::unexpected(invalid("protocol", value));
  return std::string(u->scheme());
}

Canonical canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = dummy("https://dummy.invalid/");
  if (!u) return std::unexpected(invalid("username", value));
  u->set_username(value);
  return std::string(u->username());
}

Canonical canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = dummy("https://dummy.invalid/");
  if (!u) return std::unexpected(invalid("password", value));
  u->set_password(value);
  return std::string(u->password());
}

Canonical canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  return through_setter(
      {dummy("https://a.invalid/"), dummy("https://b.invalid/")},
      [&](Url& u) { u.set_hostname(value); }, [](const Url& u) { return u.hostname(); }, "hostname",
      value);
}

Canonical canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':')
      return std::unexpected(invalid("IPv6 host", value));
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

Canonical canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // Without a protocol the URL is not special, so no port counts as a default one.
  const std::string scheme =
      protocol && !protocol->empty() ? std::string(*protocol) : "non-special";
  std::array<std::optional<Url>, 2> dummies{dummy(scheme + "://dummy.invalid:1/"),
                                            dummy(scheme + "://dummy.invalid:2/")};
  // A scheme whose URLs take no port ("file"): its port has no default either.
  if (!dummies[0] || !dummies[1]) {
    dummies = {dummy("non-special://dummy.invalid:1/"), dummy("non-special://dummy.invalid:2/")};
  }
  return through_setter(
      std::move(dummies), [&](Url& u) { u.set_port(value); }, [](const Url& u) { return u.port(); },
      "port", value);
}

Canonical canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  auto u = dummy("https://dummy.invalid/");
  if (!u) return std::unexpected(invalid("pathname", value));
  u->set_pathname(modified);
  std::string result(u->pathname());
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

Canonical canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The opaque path ends at "?" or "#" as in the opaque path state; what follows is dropped.
  const std::string_view path = value.substr(0, value.find_first_of("?#"));
  // "-" on both sides keeps the parser in the opaque path state and keeps it from trimming
  // leading or trailing spaces and control characters; both are dropped after.
  auto u = Url::parse("a:-" + std::string(path) + "-");
  if (!u || !u->has_opaque_path() || u->pathname().size() < 2) {
    return std::unexpected(invalid("pathname", value));
  }
  std::string_view result = u->pathname();
  return std::string(result.substr(1, result.size() - 2));
}

Canonical canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = dummy("https://dummy.invalid/");
  if (!u) return std::unexpected(invalid("search", value));
  // The setter drops one leading "?", which the query state itself would keep.
  u->set_search(value.front() == '?' ? "?" + std::string(value) : std::string(value));
  std::string_view s = u->search();
  return std::string(s.empty() ? s : s.substr(1));
}

Canonical canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  auto u = dummy("https://dummy.invalid/");
  if (!u) return std::unexpected(invalid("hash", value));
  u->set_hash(value.front() == '#' ? "#" + std::string(value) : std::string(value));
  std::string_view h = u->hash();
  return std::string(h.empty() ? h : h.substr(1));
}

}  // namespace vantri::plataforma::urlpattern
