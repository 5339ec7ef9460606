// The standard's "domain to ASCII" (https://url.spec.whatwg.org/#concept-domain-to-ascii), with
// UTS #46 processing done by ICU.
#pragma once

#include <string>
#include <string_view>

#include "plataforma/url/registro.hpp"

namespace vantri::plataforma::url::detalhe {

// `domain` is UTF-8 (already percent-decoded). beStrict is false, as the host parser uses it.
// Puts the ASCII domain in `out` (whatever it held) and returns true, or returns false on failure
// (including forbidden domain code points). An ASCII domain needs no memory beyond `out`'s.
bool domain_to_ascii(std::string_view domain, Texto& out);

}  // namespace vantri::plataforma::url::detalhe
