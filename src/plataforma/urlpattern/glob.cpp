// PLACEHOLDER glob, to be replaced: "*" and literal characters only.
#include "plataforma/urlpattern/glob.hpp"

namespace vantri::plataforma::urlpattern {

std::expected<Glob, std::string> Glob::compile(std::string_view pattern) {
  Glob g;
  g.pattern_ = std::string(pattern);
  return g;
}

static bool casa(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') return casa(p.substr(1), t) || (!t.empty() && casa(p, t.substr(1)));
  return !t.empty() && p[0] == t[0] && casa(p.substr(1), t.substr(1));
}

bool Glob::matches(std::string_view text) const { return casa(pattern_, text); }

}  // namespace vantri::plataforma::urlpattern
