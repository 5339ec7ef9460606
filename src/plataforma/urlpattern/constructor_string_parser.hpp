// "parse a constructor string" (https://urlpattern.spec.whatwg.org/#constructor-string-parsing):
// splits a pattern such as "https://*.example.com/foo/*" into its components' pattern strings.
#pragma once

#include <expected>
#include <string_view>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input);

}  // namespace vantri::plataforma::urlpattern
