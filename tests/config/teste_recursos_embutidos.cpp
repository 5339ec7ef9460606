// The constant data of the record: the Brotli-stored placeholder page and the window icon, and
// the committed icon files the icon drawer produced.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/configuracao.hpp"

namespace {

using namespace vantri;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds a path under the source tree named by VANTRI_SOURCE_DIR, or under the working directory
// when that variable is unset. For example, "web/index.html" with the variable unset gives
// "./web/index.html".
fs::path fonte(const std::string& relativo) {
  const char* raiz = std::getenv("VANTRI_SOURCE_DIR");
  return fs::path(raiz ? raiz : ".") / relativo;
}

// Reads the whole file as raw bytes. Binary mode leaves line endings untouched, so the
// byte-for-byte comparison with the decompressed page holds. A file that cannot be opened yields
// an empty string, which callers then see as a mismatch or a PNG decode failure.
std::string ler(const fs::path& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the stream in one shot into a 64 KiB buffer. tamanho goes in as the buffer's capacity
// and comes back as the decoded length, which the resize below trims to. Any decoder failure,
// including output too big for the buffer, yields nullopt.
std::optional<std::string> descomprimir(std::span<const std::uint8_t> brotli) {
  std::string saida(1 << 16, '\0');
  std::size_t tamanho = saida.size();
  if (BrotliDecoderDecompress(brotli.size(), brotli.data(), &tamanho,
                              reinterpret_cast<std::uint8_t*>(saida.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  saida.resize(tamanho);
  return saida;
}

// A decoded image held as tightly packed 8-bit RGBA, four bytes per pixel, top row first.
struct Png {
  unsigned largura = 0, altura = 0;
  Bytes rgba;
};

// Uses libpng's simplified API in two steps. begin_read parses the header and fills in width and
// height. Setting the format to RGBA before PNG_IMAGE_SIZE makes the buffer width*height*4 bytes,
// e.g. 32x32 gives 4096. A row stride of 0 asks for packed rows.
std::optional<Png> ler_png(const std::string& bytes) {
  png_image imagem{};
  imagem.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&imagem, bytes.data(), bytes.size())) return std::nullopt;
  imagem.format = PNG_FORMAT_RGBA;
  Png png{imagem.width, imagem.height, Bytes(PNG_IMAGE_SIZE(imagem))};
  if (!png_image_finish_read(&imagem, nullptr, png.rgba.data(), 0, nullptr)) {
    png_image_free(&imagem);
    return std::nullopt;
  }
  return png;
}

TEST(PaginaEmbutida, IsTheOnlyAssetAndDecompressesToTheCommittedPage) {
  const auto recursos = config::recursos_embutidos();
  // Exactly one entry, keyed with its leading slash. The two checks below make sure neither the
  // bare "/" nor the slashless name is also registered.
  ASSERT_EQ(recursos.entradas.size(), 1u);
  EXPECT_FALSE(recursos.entradas.contains("/"));
  EXPECT_FALSE(recursos.entradas.contains("index.html"));
  // No script or style hashes are recorded, which agrees with the page holding no <script or
  // <style, as checked at the end.
  EXPECT_TRUE(recursos.hashes_scripts.empty() && recursos.hashes_estilos.empty());
  const auto& recurso = recursos.entradas.at("/index.html");
  // The stored form must be smaller than the 575-byte page it decodes to.
  EXPECT_LT(recurso.brotli.size(), 575u);
  const auto pagina = descomprimir(recurso.brotli);
  ASSERT_TRUE(pagina.has_value());
  EXPECT_EQ(pagina->size(), 575u);
  EXPECT_EQ(*pagina, ler(fonte("web/index.html")));
  // Twelve newlines, and the last byte is a newline: the exact line count of the committed file.
  EXPECT_EQ(std::count(pagina->begin(), pagina->end(), '\n'), 12);
  EXPECT_EQ(pagina->back(), '\n');
  for (const char* parte :
       {"<html lang=\"pt-BR\">", "<meta charset=\"utf-8\">", "<title>Vantri</title>",
        "<body style=\"margin:0;background:#08081a\"></body>"})
    EXPECT_NE(pagina->find(parte), std::string::npos) << parte;
  for (const char* ausente : {"<script", "<style", "<img", "<link", "http-equiv"})
    EXPECT_EQ(pagina->find(ausente), std::string::npos) << ausente;
}

TEST(PaginaEmbutida, RecordRefersToTheStoredBytesWithoutCopying) {
  const auto a = config::recursos_embutidos();
  // The config is built from a fresh call, yet its Brotli span must point at the very same bytes
  // as the first call. Two separately built configs must also share one icon buffer.
  const auto c = config::montar_configuracao_app(config::recursos_embutidos()).value();
  EXPECT_EQ(c.recursos.entradas.at("/index.html").brotli.data(),
            a.entradas.at("/index.html").brotli.data());
  const auto d = config::montar_configuracao_app(config::recursos_embutidos()).value();
  EXPECT_EQ(c.icone_janela.rgba.data(), d.icone_janela.rgba.data());
}

TEST(IconeJanela, IsA32By32DarkSquareWithTransparentBorderAndWarmMarks) {
  const auto c = config::montar_configuracao_app(config::recursos_embutidos()).value();
  const auto& icone = c.icone_janela;
  EXPECT_EQ(icone.largura, 32u);
  EXPECT_EQ(icone.altura, 32u);
  ASSERT_EQ(icone.rgba.size(), 4096u);
  // Row-major RGBA indexing: pixel (x,y) starts at byte (y*32+x)*4. For example, (16,24) starts at
  // byte 3136.
  auto pixel = [&](unsigned x, unsigned y) { return &icone.rgba[(y * 32 + x) * 4]; };
  int marcas = 0;
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      const auto* p = pixel(x, y);
      // The border band is three pixels wide on every side, covering columns and rows 0–2 and
      // 29–31. Alpha there may be at most 3 out of 255.
      if (x < 3 || y < 3 || x > 28 || y > 28) {
        EXPECT_LE(p[3], 3) << x << "," << y;
      }
      // Counts pixels with exactly this opaque colour. More than one must appear.
      if (p[0] == 255 && p[1] == 203 && p[2] == 138 && p[3] == 255) ++marcas;
    }
  }
  EXPECT_GT(marcas, 1);
  // The square's middle is opaque and very dark blue-violet.
  const auto* meio = pixel(16, 24);
  EXPECT_EQ(meio[3], 255);
  EXPECT_LT(meio[0], 40);
  EXPECT_LT(meio[1], 40);
  EXPECT_GT(meio[2], meio[0]);
}

TEST(ArquivosIcone, CommittedFilesMatchTheDrawing) {
  const auto c = config::montar_configuracao_app(config::recursos_embutidos()).value();
  // After decoding to RGBA, the committed 32x32 file must equal the icon drawn in code, byte for
  // byte.
  const auto png32 = ler_png(ler(fonte("icons/32x32.png")));
  ASSERT_TRUE(png32.has_value());
  EXPECT_EQ(png32->largura, 32u);
  EXPECT_TRUE(std::equal(png32->rgba.begin(), png32->rgba.end(), c.icone_janela.rgba.begin(),
                         c.icone_janela.rgba.end()))
      << "icons/32x32.png is stale: build the target desenhar_arquivos_icone and commit";
  // The larger files are checked only for their side length and for alpha 0 at pixel (0,0), which
  // is rgba[3].
  for (const auto& [arquivo, lado] :
       {std::pair{"icons/128x128.png", 128u}, std::pair{"icons/128x128@2x.png", 256u},
        std::pair{"icons/icon.png", 512u}}) {
    const auto png = ler_png(ler(fonte(arquivo)));
    ASSERT_TRUE(png.has_value()) << arquivo;
    EXPECT_EQ(png->largura, lado) << arquivo;
    EXPECT_EQ(png->altura, lado) << arquivo;
    EXPECT_EQ(png->rgba[3], 0) << arquivo << ": the corner is transparent";
  }
}

// Reads four bytes at pos as a big-endian number, e.g. 00 00 01 00 gives 256. The caller must make
// sure pos+4 does not pass the end.
std::uint32_t u32_be(const std::string& s, std::size_t pos) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | std::uint8_t(s[pos + i]);
  return v;
}

// The container starts with the magic "icns" and a big-endian total length equal to the file size.
// Each entry after it holds a 4-byte type and a big-endian length that counts its own 8-byte
// header, followed by a PNG payload.
TEST(ArquivosIcone, IcnsHoldsOnePngOfTheRightSizePerEntry) {
  // The expected side length for each entry type. A type outside this table fails the test.
  const std::map<std::string, unsigned> lados = {
      {"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},  {"ic07", 128},
      {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024}};
  const auto icns = ler(fonte("icons/icon.icns"));
  ASSERT_GT(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  EXPECT_EQ(u32_be(icns, 4), icns.size());
  std::set<std::string> vistos;
  for (std::size_t pos = 8; pos < icns.size();) {
    // For each entry, the 8-byte header must fit in the file. The size must exceed 8, which also
    // keeps a zero size from looping forever. The whole entry must stay inside the file before its
    // payload is decoded.
    ASSERT_LE(pos + 8, icns.size());
    const auto tipo = icns.substr(pos, 4);
    const auto tamanho = u32_be(icns, pos + 4);
    ASSERT_GT(tamanho, 8u);
    ASSERT_LE(pos + tamanho, icns.size()) << tipo;
    ASSERT_TRUE(lados.contains(tipo)) << tipo;
    const auto png = ler_png(icns.substr(pos + 8, tamanho - 8));
    ASSERT_TRUE(png.has_value()) << tipo;
    EXPECT_EQ(png->largura, lados.at(tipo)) << tipo;
    vistos.insert(tipo);
    pos += tamanho;
  }
  // Repeated types collapse in the set, so equal sizes means all ten types appeared.
  EXPECT_EQ(vistos.size(), lados.size());
}

}  // namespace
