// The data directory's sources in order and its failure without a home; Brotli decoding of the
// embedded assets with its limits.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "plataforma/shell/brotli.hpp"
#include "plataforma/shell/diretorios.hpp"

namespace vantri::plataforma::shell {
namespace {

// XDG_DATA_HOME is used only when it is absolute; an empty or relative value falls back to the
// home directory, and an empty or null home falls back to the third source.
TEST(DiretorioDados, FontesEmOrdem) {
  const struct {
    const char *xdg, *home, *senhas;
    const char* esperado;
  } casos[] = {
      {"/x/dados", "/home/u", "/home/p", "/x/dados/ai.vantri.desktop"},
      {"relativo", "/home/u", "/home/p", "/home/u/.local/share/ai.vantri.desktop"},
      {"", "/home/u", nullptr, "/home/u/.local/share/ai.vantri.desktop"},
      {nullptr, "", "/home/p", "/home/p/.local/share/ai.vantri.desktop"},
      {nullptr, nullptr, "/home/p", "/home/p/.local/share/ai.vantri.desktop"},
  };
  for (const auto& c : casos) {
    auto r = diretorio_dados_app("ai.vantri.desktop", c.xdg, c.home, c.senhas);
    ASSERT_TRUE(r.has_value()) << c.esperado;
    EXPECT_EQ(r->string(), c.esperado);
  }
  // With every source empty or null, or only a relative XDG value, there is no base directory and
  // the call fails with this message.
  EXPECT_EQ(diretorio_dados_app("ai.vantri.desktop", nullptr, "", "").error(),
            "no home directory could be found");
  EXPECT_EQ(diretorio_dados_app("ai.vantri.desktop", "relativo", nullptr, nullptr).error(),
            "no home directory could be found");
  // An application name that is empty, is "..", or contains a slash is refused even when every
  // directory source is valid.
  for (const char* ruim : {"", "..", "a/b"}) {
    EXPECT_FALSE(diretorio_dados_app(ruim, "/x", "/h", "/p").has_value()) << ruim;
  }
}

// Compresses at quality 5 into a buffer sized by the encoder's worst case plus slack; n goes in as
// the capacity and comes back as the bytes written.
std::vector<std::uint8_t> comprimir(const std::string& texto) {
  std::vector<std::uint8_t> saida(BrotliEncoderMaxCompressedSize(texto.size()) + 64);
  std::size_t n = saida.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, texto.size(),
                        reinterpret_cast<const std::uint8_t*>(texto.data()), &n, saida.data());
  saida.resize(n);
  return saida;
}

TEST(Brotli, DescomprimeERecusaFluxosRuins) {
  std::string pagina = "<!doctype html><body style=\"background:#111\"></body>";
  std::string grande(200000, 'a');  // more than one output block
  // The empty string has to round-trip too.
  for (const auto& original : {pagina, grande, std::string()}) {
    auto r = descomprimir_brotli(comprimir(original));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(std::string(r->begin(), r->end()), original);
  }
  auto comprimido = comprimir(grande);
  // Drops the last three bytes of a complete stream.
  auto truncado = std::vector<std::uint8_t>(comprimido.begin(), comprimido.end() - 3);
  EXPECT_EQ(descomprimir_brotli(truncado).error(), "the stream is truncated");
  auto sobra = comprimido;
  // One extra byte after a complete stream.
  sobra.push_back(0);
  EXPECT_EQ(descomprimir_brotli(sobra).error(), "trailing bytes after the stream");
  std::vector<std::uint8_t> lixo = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
  // Only the failure is checked, not its message.
  EXPECT_FALSE(descomprimir_brotli(lixo).has_value());
  // The second argument caps the output: 200000 decoded bytes exceed the 1000 allowed.
  EXPECT_TRUE(descomprimir_brotli(comprimido, 1000).error().starts_with("the asset is larger"));
}

}  // namespace
}  // namespace vantri::plataforma::shell
