// Draws the application's icon at any size: a dark rounded square with a faint inner ring, two
// warm marks side by side above the centre and a faint bar below them, on a transparent border.
#pragma once

#include <cstdint>
#include <vector>

namespace vantri::config::gerador {

// RGBA, 4 bytes a pixel, rows from the top, straight (not premultiplied) alpha.
std::vector<std::uint8_t> desenhar_icone(unsigned lado);

}  // namespace vantri::config::gerador
