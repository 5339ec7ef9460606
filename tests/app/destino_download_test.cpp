// Where downloads are saved: safe names, free names, and a folder that may not exist yet.
#include "plataforma/shell/destino_download.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "apoio/utf8.hpp"
#include "app/pasta_temporaria.hpp"

namespace vantri::plataforma::shell {
namespace {

using vantri::testes::utf8_valido;

// Reads the whole file into a string, so a test can check that an existing download's contents
// were left untouched.
std::string ler(const std::filesystem::path& caminho) {
  std::ostringstream texto;
  texto << std::ifstream(caminho).rdbuf();
  return texto.str();
}

// One name case: the name a download suggests and the exact name expected back from
// nome_download_seguro.
struct CasoNome {
  std::string sugerido;
  std::string seguro;
};

class NomeSeguro : public testing::TestWithParam<CasoNome> {};

TEST_P(NomeSeguro, TornaONomeSeguro) {
  EXPECT_EQ(nome_download_seguro(GetParam().sugerido), GetParam().seguro);
}

// The NUL case builds its string with an explicit length of 7, because a plain literal would stop
// at the NUL and leave only "a". Names that are empty or made only of dots and spaces fall back to
// "download". Each byte that is not part of well-formed UTF-8 becomes "_", which is why the
// three-byte surrogate gives "___".
INSTANTIATE_TEST_SUITE_P(
    Nomes, NomeSeguro,
    testing::Values(CasoNome{"relatório final.pdf", "relatório final.pdf"},
                    CasoNome{"../../etc/passwd", "_.._etc_passwd"},
                    CasoNome{"..\\..\\boot.ini", "_.._boot.ini"},
                    CasoNome{"/etc/cron.d/x", "_etc_cron.d_x"}, CasoNome{".bashrc", "bashrc"},
                    CasoNome{" . .profile ", "profile"}, CasoNome{"..", "download"},
                    CasoNome{"", "download"}, CasoNome{"   ", "download"},
                    CasoNome{std::string("a\0b.txt", 7), "a_b.txt"},
                    CasoNome{"linha\nnova\t.txt", "linha_nova_.txt"},
                    CasoNome{"c1\xC2\x85.txt", "c1_.txt"},                     // NEL, a C1 control
                    CasoNome{"relat\xF3rio.pdf", "relat_rio.pdf"},             // Latin-1, not UTF-8
                    CasoNome{"barra\xC0\xAF.txt", "barra__.txt"},              // overlong "/"
                    CasoNome{"\xED\xA0\x80.txt", "___.txt"},                   // a surrogate
                    CasoNome{"fatura\xE2\x80\xAEgpj.exe", "faturagpj.exe"}));  // RLO dropped

// 300 copies of "é" take 600 bytes, so the name must be cut. The cut must land between characters
// and keep the extension, with at most 3 bytes lost below the limit. The third name's 400-byte
// extension is itself too long, so no extension is demanded there.
TEST(NomeSeguroLongo, CortaNumLimiteDeCaracterMantendoAExtensao) {
  std::string acentos;
  for (int i = 0; i < 300; ++i) acentos += "é";
  for (const auto& [sugerido, extensao] :
       {std::pair{acentos + ".pdf", std::string(".pdf")},
        std::pair{std::string(299, 'a') + "ç.tar.gz", std::string(".tar.gz")},
        std::pair{"x." + std::string(400, 'e'), std::string()}}) {
    auto nome = nome_download_seguro(sugerido);
    EXPECT_LE(nome.size(), LIMITE_BYTES_NOME_DOWNLOAD);
    EXPECT_GT(nome.size(), LIMITE_BYTES_NOME_DOWNLOAD - 4);
    EXPECT_TRUE(utf8_valido(nome)) << nome;
    if (!extensao.empty()) {
      EXPECT_TRUE(nome.ends_with(extensao)) << nome;
    }
  }
}

// The missing folder is created, but the proposed file is not: the caller writes it.
TEST(ProporDestino, CriaAPastaQueFalta) {
  teste::PastaTemporaria raiz;
  auto pasta = raiz / "home/Downloads";
  auto destino = propor_destino_download(pasta, "nota.txt");
  ASSERT_TRUE(destino) << destino.error();
  EXPECT_EQ(*destino, pasta / "nota.txt");
  EXPECT_TRUE(destino->is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(pasta));
  EXPECT_FALSE(std::filesystem::exists(*destino));
}

// A regular file already takes the plain name. A dangling symlink takes "(1)", so the counter
// moves on to "(2)", and the counter goes before the whole ".tar.gz".
TEST(ProporDestino, NomeOcupadoGanhaContadorSemTocarNoExistente) {
  teste::PastaTemporaria pasta;
  std::ofstream(pasta / "relatorio.tar.gz") << "primeiro";
  std::filesystem::create_symlink(pasta / "nao-existe", pasta / "relatorio (1).tar.gz");

  auto segundo = propor_destino_download(pasta.caminho(), "relatorio.tar.gz");
  ASSERT_TRUE(segundo);
  std::ofstream(*segundo) << "segundo";
  auto terceiro = propor_destino_download(pasta.caminho(), "relatorio.tar.gz");
  ASSERT_TRUE(terceiro);
  // A dangling link counts as taken: writing through it would create a file elsewhere.
  EXPECT_EQ(segundo->filename(), "relatorio (2).tar.gz");
  EXPECT_EQ(terceiro->filename(), "relatorio (3).tar.gz");
  EXPECT_EQ(ler(pasta / "relatorio.tar.gz"), "primeiro");
  // The symlink's target was never created, so nothing was written through the link.
  EXPECT_FALSE(std::filesystem::exists(pasta / "nao-existe"));
}

// Whatever separators or ".." a name holds, the result's parent is exactly the chosen folder.
TEST(ProporDestino, NomeHostilFicaDentroDaPasta) {
  teste::PastaTemporaria raiz;
  auto pasta = raiz / "Downloads";
  for (const char* hostil : {"../fora.txt", "/etc/passwd", "..", "sub/../../x"}) {
    auto destino = propor_destino_download(pasta, hostil);
    ASSERT_TRUE(destino) << hostil;
    EXPECT_EQ(destino->parent_path(), pasta) << hostil;
  }
  EXPECT_FALSE(std::filesystem::exists(raiz / "fora.txt"));
}

// A regular file sitting where the folder should be gives an error, not a destination.
TEST(ProporDestino, PastaQueEArquivoEUmErro) {
  teste::PastaTemporaria raiz;
  std::ofstream(raiz / "Downloads") << "não sou pasta";
  EXPECT_FALSE(propor_destino_download(raiz / "Downloads", "a.txt"));
}

}  // namespace
}  // namespace vantri::plataforma::shell
