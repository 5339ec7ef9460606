// Brotli decompression (RFC 7932) of the embedded assets, with a cap on the output size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vantri::plataforma::shell {

std::expected<std::vector<std::uint8_t>, std::string> descomprimir_brotli(
    std::span<const std::uint8_t> comprimido, std::size_t limite = 64u * 1024 * 1024);

}  // namespace vantri::plataforma::shell
