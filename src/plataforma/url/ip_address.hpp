// IPv4 and IPv6 address parsers and serializers (https://url.spec.whatwg.org/#ip-address).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantri::plataforma::url::detalhe {

// https://url.spec.whatwg.org/#ipv4-number-parser: the value, or nothing on failure.
// Values above 2^32 are clamped to 2^32 + 1, which every caller treats as too large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address);

using Ipv6 = std::array<std::uint16_t, 8>;
// https://url.spec.whatwg.org/#concept-ipv6-parser (input without the brackets)
std::optional<Ipv6> parse_ipv6(std::string_view input);
// https://url.spec.whatwg.org/#concept-ipv6-serializer (without the brackets)
std::string serialize_ipv6(const Ipv6& address);

}  // namespace vantri::plataforma::url::detalhe
