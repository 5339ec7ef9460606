// The cookie store's file: made where it is missing, kept as it is where it exists, and refused
// with the reason where the directory cannot hold it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/pasta_temporaria.hpp"
#include "plataforma/shell/cookies.hpp"

namespace vantri::plataforma::shell {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ler(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Neither the "share" directory nor the one below it exists beforehand; the call has to create
// both.
TEST(ArquivoCookies, CriaOsDiretoriosEUmArquivoSoDoUsuario) {
  teste::PastaTemporaria pasta;
  const auto diretorio = pasta / "share" / "ai.vantri.desktop";
  auto arquivo = preparar_arquivo_cookies(diretorio);
  ASSERT_TRUE(arquivo) << arquivo.error();
  EXPECT_EQ(*arquivo, diretorio / "cookies.sqlite");
  // Zero-initialized, so an unfilled field cannot pass by accident.
  struct stat info {};
  ASSERT_EQ(::stat(arquivo->c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Only the permission bits are compared: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A newly made store file is created empty.
  EXPECT_EQ(info.st_size, 0);
  // No probe file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(diretorio), fs::directory_iterator()), 1);
}

TEST(ArquivoCookies, UmArquivoQueJaExisteFicaComoEsta) {
  teste::PastaTemporaria pasta;
  // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
  // before preparar_arquivo_cookies runs.
  std::ofstream(pasta / "cookies.sqlite", std::ios::binary) << "SQLite format 3";
  auto arquivo = preparar_arquivo_cookies(pasta.caminho());
  ASSERT_TRUE(arquivo) << arquivo.error();
  // The existing content is neither truncated nor replaced.
  EXPECT_EQ(ler(*arquivo), "SQLite format 3");
}

// One way the directory cannot hold the store, with the path its error must mention.
struct CasoFalha {
  std::string nome;
  std::function<fs::path(const fs::path& pasta)> preparar;  // returns the directory to use
  std::string citado;                                       // the path the reason names
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const CasoFalha& caso, std::ostream* saida) { *saida << caso.nome; }

class ArquivoCookiesFalha : public testing::TestWithParam<CasoFalha> {};

TEST_P(ArquivoCookiesFalha, DizPorQue) {
  teste::PastaTemporaria pasta;
  // The case builds its obstacle inside the temporary folder and returns the directory to hand to
  // preparar_arquivo_cookies.
  const auto diretorio = GetParam().preparar(pasta.caminho());
  auto arquivo = preparar_arquivo_cookies(diretorio);
  ASSERT_FALSE(arquivo);
  // The error must name the full path under the temporary folder, such as
  // <pasta>/app/cookies.sqlite.
  EXPECT_NE(arquivo.error().find((pasta / GetParam().citado).string()), std::string::npos)
      << arquivo.error();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoCookiesFalha,
    testing::Values(CasoFalha{"diretorio_e_um_arquivo",
                              [](const fs::path& p) {
                                // A regular file sits where a parent directory is needed, so
                                // nothing can be created below "dados".
                                std::ofstream(p / "dados") << "x";
                                return p / "dados" / "app";
                              },
                              "dados"},
                    CasoFalha{"armazenamento_e_um_diretorio",
                              [](const fs::path& p) {
                                // A directory already occupies the store's file name.
                                fs::create_directories(p / "app" / "cookies.sqlite");
                                return p / "app";
                              },
                              "app/cookies.sqlite"},
                    // A link in the store's place is not followed to wherever it points.
                    CasoFalha{"armazenamento_e_um_link",
                              [](const fs::path& p) {
                                fs::create_directories(p / "app");
                                // The link's target "alvo" is never created, so the link dangles.
                                fs::create_symlink(p / "alvo", p / "app" / "cookies.sqlite");
                                return p / "app";
                              },
                              "app/cookies.sqlite"}),
    [](const auto& info) { return info.param.nome; });

}  // namespace
}  // namespace vantri::plataforma::shell
