// The icon's drawing (see desenho_icone.hpp). Shapes are laid out on a 32-unit grid and sampled
// several times per pixel, so every size is the same picture, smoothly edged.
#include "config/gerador/desenho_icone.hpp"

#include <algorithm>
#include <cmath>

namespace vantri::config::gerador {

namespace {

struct Cor {
  double r, g, b;
};

constexpr Cor FUNDO{17, 15, 30};     // the square
constexpr Cor ANEL{31, 28, 52};      // the faint ring inside it
constexpr Cor BARRA{50, 44, 76};     // the faint bar under the marks
constexpr Cor MARCA{255, 203, 138};  // the two warm marks

// Signed distance from (x, y) to a rounded rectangle; negative inside.
double retangulo_arredondado(double x, double y, double x0, double y0, double x1, double y1,
                             double raio) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double qx = std::abs(x - cx) - ((x1 - x0) / 2 - raio);
  const double qy = std::abs(y - cy) - ((y1 - y0) / 2 - raio);
  const double fora = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return fora + std::min(std::max(qx, qy), 0.0) - raio;
}

// The colour at one point of the 32-unit grid, or nothing (transparent).
bool amostra(double x, double y, Cor& cor) {
  // The square covers the 26 units from 3 to 29; the 3-unit border stays empty.
  if (retangulo_arredondado(x, y, 3, 3, 29, 29, 6) > 0) return false;
  cor = FUNDO;
  const double anel = retangulo_arredondado(x, y, 4.5, 4.5, 27.5, 27.5, 4.5);
  if (anel <= 0 && anel > -1) cor = ANEL;
  if (retangulo_arredondado(x, y, 12, 18.5, 20, 19.5, 0.5) <= 0) cor = BARRA;
  // Two marks, seven units apart, centred on a pixel each so that pixel keeps the full colour.
  for (double mx : {12.5, 19.5}) {
    if (std::hypot(x - mx, y - 13.5) <= 1.6) cor = MARCA;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> desenhar_icone(unsigned lado) {
  const unsigned n = lado <= 64 ? 8 : 4;  // samples per pixel along each axis
  const double escala = 32.0 / lado;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(lado) * lado * 4, 0);
  for (unsigned py = 0; py < lado; ++py) {
    for (unsigned px = 0; px < lado; ++px) {
      double r = 0, g = 0, b = 0, cobertura = 0;
      for (unsigned sy = 0; sy < n; ++sy) {
        for (unsigned sx = 0; sx < n; ++sx) {
          Cor c{};
          if (!amostra((px + (sx + 0.5) / n) * escala, (py + (sy + 0.5) / n) * escala, c)) continue;
          r += c.r, g += c.g, b += c.b, cobertura += 1;
        }
      }
      if (cobertura == 0) continue;
      auto* p = &rgba[(static_cast<std::size_t>(py) * lado + px) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(r / cobertura));
      p[1] = static_cast<std::uint8_t>(std::lround(g / cobertura));
      p[2] = static_cast<std::uint8_t>(std::lround(b / cobertura));
      p[3] = static_cast<std::uint8_t>(std::lround(255 * cobertura / (n * n)));
    }
  }
  return rgba;
}

}  // namespace vantri::config::gerador
