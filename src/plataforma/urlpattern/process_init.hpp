// "process a URLPatternInit" (https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit):
// fills components from a base URL and canonicalises them (type "url") or escapes them ("pattern").
#pragma once

#include <expected>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

enum class InitType { pattern, url };

std::expected<UrlPatternInit, UrlPatternError> process_init(const UrlPatternInit& init,
                                                            InitType type,
                                                            UrlPatternInit result = {});

}  // namespace vantri::plataforma::urlpattern
