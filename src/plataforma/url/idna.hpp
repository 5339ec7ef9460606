// The standard's "domain to ASCII" (https://url.spec.whatwg.org/#concept-domain-to-ascii), with
// UTS #46 processing done by ICU.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantri::plataforma::url::detalhe {

// `domain` is UTF-8 (already percent-decoded). beStrict is false, as the host parser uses it.
// Returns the ASCII domain, or nothing on failure (including forbidden domain code points).
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vantri::plataforma::url::detalhe
