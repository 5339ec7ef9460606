// UTF-8 validity, and the replacement of invalid sequences by U+FFFD that decoding implies
// (https://encoding.spec.whatwg.org/#utf-8-decode-without-bom).
#pragma once

#include <string>
#include <string_view>

namespace vantri::plataforma::url::detalhe {

bool is_valid_utf8(std::string_view s);
// `s` with each maximal invalid subpart replaced by U+FFFD ("\xEF\xBF\xBD").
std::string replace_invalid_utf8(std::string_view s);

}  // namespace vantri::plataforma::url::detalhe
