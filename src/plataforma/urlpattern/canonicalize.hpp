// The URL Pattern Standard's canonicalisation callbacks
// (https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks): each runs the URL parser's
// setters on a dummy URL and returns what the URL would hold, or an error when it refuses.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

using Canonical = std::expected<std::string, UrlPatternError>;

Canonical canonicalize_protocol(std::string_view value);
Canonical canonicalize_username(std::string_view value);
Canonical canonicalize_password(std::string_view value);
Canonical canonicalize_hostname(std::string_view value);
Canonical canonicalize_ipv6_hostname(std::string_view value);
Canonical canonicalize_port(std::string_view value,
                            std::optional<std::string_view> protocol = std::nullopt);
Canonical canonicalize_pathname(std::string_view value);
Canonical canonicalize_opaque_pathname(std::string_view value);
Canonical canonicalize_search(std::string_view value);
Canonical canonicalize_hash(std::string_view value);

bool is_special_scheme(std::string_view scheme);
// The special scheme's default port ("" for "file" and for schemes that are not special).
std::string_view default_port(std::string_view scheme);

}  // namespace vantri::plataforma::urlpattern
